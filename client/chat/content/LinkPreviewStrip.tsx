import { useEffect, useMemo, useState } from 'react';
import { loadPreview, previewAddresses, shortDescription, type LinkPreview } from './linkPreview';

const YOUTUBE_PERMISSIONS = 'accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture';
const SPOTIFY_PERMISSIONS = 'autoplay; clipboard-write; encrypted-media; fullscreen; picture-in-picture';
// The players need their own scripts and origin; pop-ups let "open in the app/site" links work.
const PLAYER_SANDBOX = 'allow-scripts allow-same-origin allow-presentation allow-popups allow-popups-to-escape-sandbox';

function GenericCard({ preview }: { preview: Extract<LinkPreview, { type: 'generic' }> }) {
  const [imageFailed, setImageFailed] = useState(false);
  return (
    <a className="link-embed" href={preview.url} target="_blank" rel="noopener noreferrer">
      {preview.siteName && <div className="link-embed-site">{preview.siteName}</div>}
      <div className="link-embed-title">{preview.title}</div>
      {preview.description && <div className="link-embed-desc">{shortDescription(preview.description)}</div>}
      {preview.image && !imageFailed && (
        <img className="link-embed-img" src={preview.image} alt="" onError={() => setImageFailed(true)} />
      )}
    </a>
  );
}

function PreviewView({ preview }: { preview: LinkPreview }) {
  switch (preview.type) {
    case 'youtube':
      return (
        <div className="embed-youtube">
          <iframe
            src={preview.embedUrl}
            title={preview.title}
            width={480}
            height={270}
            allow={YOUTUBE_PERMISSIONS}
            allowFullScreen
            sandbox={PLAYER_SANDBOX}
            referrerPolicy="strict-origin-when-cross-origin"
          />
        </div>
      );
    case 'spotify':
      return (
        <iframe
          className="embed-spotify"
          src={preview.embedUrl}
          title={preview.siteName}
          width={380}
          height={80}
          allow={SPOTIFY_PERMISSIONS}
          sandbox={PLAYER_SANDBOX}
        />
      );
    case 'generic':
      return <GenericCard preview={preview} />;
  }
}

/**
 * The previews of the first three distinct addresses of the content, in the order they become ready.
 * Mount it keyed by the content: a new content starts over with no previews.
 */
export function LinkPreviewStrip({ content }: { content: string }) {
  const addresses = useMemo(() => previewAddresses(content), [content]);
  const [previews, setPreviews] = useState<LinkPreview[]>([]);

  useEffect(() => {
    const controller = new AbortController();
    for (const url of addresses) {
      void loadPreview(url, controller.signal).then((preview) => {
        if (!preview || controller.signal.aborted) return;
        setPreviews((current) => [...current.filter((earlier) => earlier.url !== url), preview]);
      });
    }
    return () => controller.abort();
  }, [addresses]);

  if (previews.length === 0) return null;
  return (
    <div className="link-previews">
      {previews.map((preview) => (
        <PreviewView key={preview.url} preview={preview} />
      ))}
    </div>
  );
}
