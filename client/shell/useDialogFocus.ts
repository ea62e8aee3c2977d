// The keyboard behaviour every dialog shares: focus moves in when it opens, Tab and Shift+Tab stay inside,
// Escape closes it, and focus goes back to what had it before. Dialogs stack (a confirmation over the
// settings); only the top one answers the keyboard.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'iframe',
  'audio[controls]',
  'video[controls]',
  '[contenteditable]:not([contenteditable="false"])',
  '[tabindex]',
].join(',');

/** The elements inside `box` that Tab reaches, in document order. */
export function tabbables(box: HTMLElement): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => element.tabIndex >= 0 && !element.closest('[hidden], [inert]') && !hiddenByStyle(element),
  );
}

function hiddenByStyle(element: HTMLElement): boolean {
  // jsdom lays nothing out, so only an explicit display or visibility counts there.
  for (let node: HTMLElement | null = element; node; node = node.parentElement) {
    const style = node.ownerDocument.defaultView?.getComputedStyle(node);
    if (style && (style.display === 'none' || style.visibility === 'hidden')) return true;
  }
  return false;
}

interface Layer {
  box: RefObject<HTMLElement | null>;
  close: RefObject<() => void>;
}

const layers: Layer[] = [];

function onKeyDown(event: KeyboardEvent) {
  const top = layers.at(-1);
  const box = top?.box.current;
  if (!top || !box || event.defaultPrevented) return;
  if (event.key === 'Escape') {
    event.preventDefault();
    // The shell's own Escape (which closes every overlay) must not also act on the page below.
    event.stopPropagation();
    top.close.current();
  } else if (event.key === 'Tab') {
    const inside = tabbables(box);
    const active = box.ownerDocument.activeElement as HTMLElement | null;
    if (inside.length === 0) {
      event.preventDefault();
      box.focus();
      return;
    }
    const first = inside[0] as HTMLElement;
    const last = inside.at(-1) as HTMLElement;
    const within = active !== null && box.contains(active);
    if (event.shiftKey && (!within || active === first || active === box)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (!within || active === last)) {
      event.preventDefault();
      first.focus();
    }
  }
}

function push(layer: Layer) {
  if (layers.length === 0) document.addEventListener('keydown', onKeyDown);
  layers.push(layer);
}

function remove(layer: Layer) {
  const index = layers.indexOf(layer);
  if (index >= 0) layers.splice(index, 1);
  if (layers.length === 0) document.removeEventListener('keydown', onKeyDown);
}

/**
 * Gives the returned ref's element a dialog's keyboard behaviour while it is mounted. The element should be
 * focusable itself (`tabIndex={-1}`), so a dialog without controls still takes the focus.
 */
export function useDialogFocus<T extends HTMLElement = HTMLDivElement>(onClose: () => void): RefObject<T | null> {
  const box = useRef<T | null>(null);
  const close = useRef(onClose);
  // What had the focus when the dialog was first rendered, before any autoFocus inside it took it.
  const [opener] = useState(() => (typeof document === 'undefined' ? null : document.activeElement));

  useLayoutEffect(() => {
    close.current = onClose;
  }, [onClose]);

  useEffect(() => {
    const layer: Layer = { box, close };
    push(layer);
    return () => {
      remove(layer);
      // Only when the focus was lost with the dialog: a dialog that handed it on elsewhere keeps that.
      const active = document.activeElement;
      const lost = active === null || active === document.body || !active.isConnected;
      if (lost && opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, [opener]);

  // A dialog may draw its box only once its content has loaded; the focus moves in when the box is there.
  const entered = useRef(false);
  useEffect(() => {
    const element = box.current;
    if (entered.current || !element) return;
    entered.current = true;
    if (!element.contains(element.ownerDocument.activeElement)) (tabbables(element)[0] ?? element).focus();
  });

  return box;
}
