// The GIF picker above the composer: trending GIFs on open, a search 400 ms after the last change of
// the field, and a click that returns the GIF's address.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { GifServiceConfig } from '../../core/config';
import { usePopoverPlacement } from '../../shell/usePopoverPlacement';
import { fetchGifs, type GifChoice } from './gifService';
import './pickers.css';

/** How long the search waits after the last change of the field. */
export const GIF_SEARCH_DELAY_MS = 400;

interface GifPickerProps {
  service: GifServiceConfig;
  onPick: (url: string) => void;
  /** A click outside the picker. */
  onClose: () => void;
}

/**
 * The shown results and whether a request runs. Answers replace the results in the order they arrive;
 * a failed request keeps the previous ones.
 */
function useGifResults(service: GifServiceConfig) {
  const [results, setResults] = useState<GifChoice[]>([]);
  const [running, setRunning] = useState(0);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const load = useCallback(
    (query: string) => {
      setRunning((count) => count + 1);
      fetchGifs(service, query)
        .then(
          (choices) => {
            if (mounted.current) setResults(choices);
          },
          () => undefined,
        )
        .finally(() => {
          if (mounted.current) setRunning((count) => count - 1);
        });
    },
    [service],
  );
  return { results, loading: running > 0, load };
}

export function GifPicker({ service, onPick, onClose }: GifPickerProps) {
  const [query, setQuery] = useState('');
  const { results, loading, load } = useGifResults(service);
  const root = useRef<HTMLDivElement>(null);
  // Above its button in the composer, moved in from the window's edges.
  usePopoverPlacement(root, 'parent', { side: 'above', gap: 8 });
  const pending = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => load(''), [load]);
  useEffect(() => () => clearTimeout(pending.current), []);

  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      if (event.target instanceof Node && !root.current?.contains(event.target)) onClose();
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [onClose]);

  const changeQuery = (next: string) => {
    setQuery(next);
    clearTimeout(pending.current);
    pending.current = setTimeout(() => load(next), GIF_SEARCH_DELAY_MS);
  };

  return (
    <div ref={root} className="gif-picker" role="dialog" aria-label="GIFs">
      <input
        className="gif-picker-search"
        type="search"
        placeholder="GIF suchen..."
        aria-label="GIF suchen"
        autoFocus
        value={query}
        onChange={(event) => changeQuery(event.target.value)}
      />
      <div className="gif-picker-grid">
        {loading ? (
          <p className="gif-picker-note">Lädt...</p>
        ) : results.length === 0 ? (
          <p className="gif-picker-note">Keine GIFs gefunden</p>
        ) : (
          results.map((gif) => (
            <button
              key={gif.id}
              type="button"
              className="gif-picker-cell"
              title={gif.description}
              aria-label={gif.description || 'GIF'}
              onClick={() => onPick(gif.url)}
            >
              <img src={gif.url} alt={gif.description} loading="lazy" />
            </button>
          ))
        )}
      </div>
      {service.attribution ? <div className="gif-picker-footer">{service.attribution}</div> : null}
    </div>
  );
}
