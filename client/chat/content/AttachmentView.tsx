import { useState } from 'react';
import type { Attachment } from '../../core/records';
import { mediaUrl } from '../../core/mediaUrl';
import { openLightbox } from './lightboxStore';

/** Bytes as whole kilobytes, the way file links show them. */
export function fileSizeKb(size: number): number {
  return Math.round(size / 1024);
}

/** Blurred until the first click; later clicks open the lightbox. Starts hidden each time it is drawn. */
function SpoilerImage({ address, filename }: { address: string; filename: string }) {
  const [revealed, setRevealed] = useState(false);
  return (
    <div
      className={revealed ? 'spoiler-img-wrap revealed' : 'spoiler-img-wrap'}
      onClick={() => (revealed ? openLightbox(address, filename) : setRevealed(true))}
    >
      <img className="msg-img" src={address} alt={filename} />
      {!revealed && <div className="spoiler-img-overlay">Spoiler anzeigen</div>}
    </div>
  );
}

/** One attached file, drawn by its type. */
export function AttachmentView({ attachment }: { attachment: Attachment }) {
  const address = mediaUrl(attachment.url);
  const { filename, mimetype } = attachment;
  if (mimetype.startsWith('video/')) {
    return <video className="msg-video" src={address} controls />;
  }
  if (mimetype.startsWith('image/')) {
    if (attachment.is_spoiler) return <SpoilerImage address={address} filename={filename} />;
    return <img className="msg-img" src={address} alt={filename} onClick={() => openLightbox(address, filename)} />;
  }
  return (
    <a className="msg-file" href={address} target="_blank" rel="noopener noreferrer">
      📎 {filename} ({fileSizeKb(attachment.size)}KB)
    </a>
  );
}
