// The one full-window picture viewer of the main shell: which picture it shows, if any.
import { createStore } from 'zustand/vanilla';

export interface LightboxPicture {
  url: string;
  filename: string;
}

export interface LightboxState {
  picture: LightboxPicture | null;
}

export const lightboxStore = createStore<LightboxState>(() => ({ picture: null }));

export function openLightbox(url: string, filename = ''): void {
  lightboxStore.setState({ picture: { url, filename } });
}

export function closeLightbox(): void {
  lightboxStore.setState({ picture: null });
}
