// A small card showing how a profile looks with cosmetic effects: banner strip, picture and name. The
// settings show the user's own look in it, the shop each item's.
import { mediaUrl } from '../core/mediaUrl';

export const PREVIEW_ACCENT = '#8b5cf6';

export interface CosmeticPreviewCardProps {
  frameClass?: string | undefined;
  bannerClass?: string | undefined;
  themeClass?: string | undefined;
  nameClass?: string | undefined;
  /** "#" with six hexadecimal digits. */
  accentColor?: string | null | undefined;
  name?: string | undefined;
  /** Server-relative picture path. */
  picture?: string | null | undefined;
  size?: 'normal' | 'small';
}

const classes = (...names: (string | undefined)[]) => names.filter(Boolean).join(' ');

export function CosmeticPreviewCard(props: CosmeticPreviewCardProps) {
  const accent = props.accentColor || PREVIEW_ACCENT;
  const name = props.name || 'Vorschau';
  const small = props.size === 'small';
  const avatarSize = small ? 40 : 56;
  const avatarStyle = { width: avatarSize, height: avatarSize, marginTop: -avatarSize / 2 };
  return (
    <div
      className={classes('cosmetic-preview', small ? 'small' : undefined, props.themeClass)}
      data-testid="cosmetic-preview"
    >
      <div
        className={classes('cosmetic-preview-banner', props.bannerClass)}
        style={{ height: small ? 36 : 48, background: `linear-gradient(135deg, ${accent}aa, ${accent}22)` }}
        data-testid="cosmetic-preview-banner"
      />
      <div className="cosmetic-preview-row">
        <div
          className={classes('cosmetic-preview-frame', props.frameClass)}
          style={avatarStyle}
          data-testid="cosmetic-preview-frame"
        >
          {props.picture ? (
            <img className="cosmetic-preview-avatar" src={mediaUrl(props.picture)} alt={name} />
          ) : (
            <span className="cosmetic-preview-avatar" style={{ color: accent, fontSize: avatarSize / 2.4 }} aria-hidden>
              {name.charAt(0).toUpperCase()}
            </span>
          )}
        </div>
        <span className={classes('cosmetic-preview-name', props.nameClass)}>{name}</span>
      </div>
    </div>
  );
}
