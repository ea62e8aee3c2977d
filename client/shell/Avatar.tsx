import { useState, type CSSProperties } from 'react';
import { mediaUrl } from '../core/mediaUrl';
import './avatar.css';

interface AvatarProps {
  /** Server-relative image path; without one the fallback shows. */
  src?: string | null | undefined;
  /** Normally the user name; its first letter, upper-case, is the fallback. */
  name: string;
  size?: number;
  /** Shown instead of the first letter. */
  fallback?: string;
  className?: string;
  /** Added to the circle's own size, e.g. a border. */
  style?: CSSProperties;
}

/** A user picture as a circle; without a picture, or when it fails, a gradient circle with a letter. */
export function Avatar({ src, name, size = 36, fallback, className = '', style: extra }: AvatarProps) {
  const [failedSrc, setFailedSrc] = useState<string | null>(null);
  const style = { ...extra, width: size, height: size, minWidth: size };
  if (src && failedSrc !== src) {
    return (
      <img
        className={`avatar ${className}`}
        style={style}
        src={mediaUrl(src)}
        alt={name}
        onError={() => setFailedSrc(src)}
      />
    );
  }
  return (
    <span className={`avatar avatar-fallback ${className}`} style={{ ...style, fontSize: size * 0.38 }} aria-hidden>
      {fallback ?? name.charAt(0).toUpperCase()}
    </span>
  );
}
