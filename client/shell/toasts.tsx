// Short messages stacked on top of the page. Only the main shell mounts the host; calls made while no
// host is mounted are dropped.
import { useEffect, useState } from 'react';
import './toasts.css';

export type ToastType = 'info' | 'success' | 'error';

export interface Toast {
  id: number;
  message: string;
  type: ToastType;
}

export const TOAST_ICONS: Readonly<Record<ToastType, string>> = { success: '✅', error: '❌', info: 'ℹ️' };

type Sink = (toast: Toast, duration: number) => void;
let sink: Sink | null = null;
let nextId = 1;

export function showToast(message: string, type: ToastType = 'info', duration = 3000): void {
  sink?.({ id: nextId++, message, type }, duration);
}

export function ToastHost() {
  const [toasts, setToasts] = useState<Toast[]>([]);

  useEffect(() => {
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const remove = (id: number) => setToasts((current) => current.filter((toast) => toast.id !== id));
    const own: Sink = (toast, duration) => {
      setToasts((current) => [...current, toast]);
      const timer = setTimeout(() => {
        timers.delete(timer);
        remove(toast.id);
      }, duration);
      timers.add(timer);
    };
    sink = own;
    return () => {
      if (sink === own) sink = null;
      for (const timer of timers) clearTimeout(timer);
    };
  }, []);

  return (
    <div className="toast-container" aria-live="polite">
      {toasts.map((toast) => (
        <div
          key={toast.id}
          role="status"
          className={`toast toast-${toast.type}`}
          onClick={() => setToasts((current) => current.filter((entry) => entry.id !== toast.id))}
        >
          <span className="toast-icon" aria-hidden>
            {TOAST_ICONS[toast.type]}
          </span>{' '}
          {toast.message}
        </div>
      ))}
    </div>
  );
}
