import { useEffect } from 'react';
import { useStore } from 'zustand';
import { httpAddress } from './addresses';
import { closeLightbox, lightboxStore } from './lightboxStore';

/** Mounted once by the main shell; shows the picture given to `openLightbox`. */
export function Lightbox() {
  const picture = useStore(lightboxStore, (state) => state.picture);
  const isOpen = picture !== null;

  useEffect(() => {
    if (!isOpen) return;
    const closeOnEscape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') closeLightbox();
    };
    window.addEventListener('keydown', closeOnEscape);
    return () => window.removeEventListener('keydown', closeOnEscape);
  }, [isOpen]);

  const address = picture && httpAddress(picture.url);
  if (!picture || !address) return null;
  return (
    <div className="lightbox-overlay" onClick={closeLightbox}>
      <img className="lightbox-img" src={address} alt={picture.filename} onClick={(event) => event.stopPropagation()} />
      <div className="lightbox-actions" onClick={(event) => event.stopPropagation()}>
        <a
          className="lightbox-button"
          href={address}
          download={picture.filename}
          target="_blank"
          rel="noopener noreferrer"
          title="Herunterladen"
          aria-label="Herunterladen"
        >
          ⬇️
        </a>
        <button
          type="button"
          className="lightbox-button"
          title="Schließen"
          aria-label="Schließen"
          onClick={closeLightbox}
        >
          ✕
        </button>
      </div>
    </div>
  );
}
