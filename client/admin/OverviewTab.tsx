// The overview: banner, banner size, icon, name and description. Pictures upload as soon as they are
// chosen; the other fields wait for "Änderungen speichern".
import type { ChangeEvent } from 'react';
import { useStore } from 'zustand';
import { mediaUrl } from '../core/mediaUrl';
import { iconPreviewUrl } from './iconPreview';
import type { OwnTabProps } from './ownTabProps';
import type { BannerHeight } from './serverSettingsStore';

const BANNER_SIZES: readonly { label: string; height: BannerHeight }[] = [
  { label: 'Aus', height: 0 },
  { label: 'Klein', height: 60 },
  { label: 'Mittel', height: 120 },
  { label: 'Groß', height: 200 },
];

/** The chosen file, with the chooser emptied so that the same file can be chosen again. */
function takeFile(event: ChangeEvent<HTMLInputElement>): File | undefined {
  const file = event.target.files?.[0];
  event.target.value = '';
  return file;
}

export function OverviewTab({ store, server, callbacks }: OwnTabProps) {
  const name = useStore(store, (state) => state.name);
  const description = useStore(store, (state) => state.description);
  const iconPreview = useStore(store, (state) => state.iconPreview);
  const banner = useStore(store, (state) => state.banner);
  const bannerHeight = useStore(store, (state) => state.bannerHeight);
  const saving = useStore(store, (state) => state.saving);
  const saved = useStore(store, (state) => state.saved);
  const actions = store.getState();

  return (
    <div className="ss-page">
      <h2>Server-Übersicht</h2>

      <section className="ss-section">
        <h3>Server-Banner</h3>
        <div
          className="ss-banner"
          data-testid="server-banner"
          style={banner ? { backgroundImage: `url("${mediaUrl(banner)}")` } : undefined}
        >
          {banner ? null : <span className="ss-muted">Kein Banner</span>}
        </div>
        <label className="button-secondary ss-file-button">
          🖼️ Banner ändern
          <input
            type="file"
            accept="image/*"
            hidden
            onChange={(event) => {
              const file = takeFile(event);
              if (file) void actions.uploadBanner(file, server, callbacks);
            }}
          />
        </label>
      </section>

      {banner ? (
        <section className="ss-section">
          <h3>Banner-Größe in der Kanalliste</h3>
          <div className="ss-choice-row">
            {BANNER_SIZES.map((size) => (
              <button
                key={size.height}
                type="button"
                aria-pressed={bannerHeight === size.height}
                className={`ss-choice${bannerHeight === size.height ? ' active' : ''}`}
                onClick={() => actions.setBannerHeight(size.height)}
              >
                {size.label}
              </button>
            ))}
          </div>
        </section>
      ) : null}

      <section className="ss-section ss-icon-row">
        <div className="ss-icon-preview" data-testid="server-icon-preview">
          {iconPreview ? (
            <img src={iconPreviewUrl(iconPreview)} alt={server.name} />
          ) : (
            <span>{server.name.charAt(0).toUpperCase()}</span>
          )}
        </div>
        <label className="button-secondary ss-file-button">
          📷 Icon ändern
          <input
            type="file"
            accept="image/*"
            hidden
            onChange={(event) => {
              const file = takeFile(event);
              if (file) void actions.uploadIcon(file, server, callbacks);
            }}
          />
        </label>
      </section>

      <label className="ss-field">
        <span>Server-Name</span>
        <input className="ss-input" value={name} onChange={(event) => actions.setName(event.target.value)} />
      </label>
      <label className="ss-field">
        <span>Beschreibung</span>
        <textarea
          className="ss-input"
          rows={3}
          value={description}
          onChange={(event) => actions.setDescription(event.target.value)}
        />
      </label>

      <div className="ss-save-row">
        <button
          type="button"
          className="button-primary"
          disabled={saving}
          onClick={() => void actions.saveOverview(callbacks)}
        >
          {saving ? 'Speichern...' : 'Änderungen speichern'}
        </button>
        {saved ? <span className="ss-saved">✓ Gespeichert!</span> : null}
      </div>
    </div>
  );
}
