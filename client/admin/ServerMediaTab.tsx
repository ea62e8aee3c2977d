// The server's own emojis or stickers: the list with a delete button each, and an upload box that
// sends a chosen picture under the typed name. Requests fail silently; only a missing name is told.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { mediaUrl } from '../core/mediaUrl';
import type { Id } from '../core/records';
import { showToast } from '../shell/toasts';
import {
  deleteServerMedia,
  fetchServerMedia,
  uploadServerMedia,
  type ServerMedia,
  type ServerMediaKind,
} from './serverMediaRequests';

/** What sets the emoji tab and the sticker tab apart. */
export interface ServerMediaTabKind {
  kind: ServerMediaKind;
  heading: string;
  /** The line under the heading, given the number of entries. */
  countLine?: (count: number) => string;
  uploadTitle?: string;
  placeholder: string;
  maxLength?: number;
  /** The name field's text after a change. */
  cleanName: (typed: string) => string;
  /** The name as it is sent. */
  sentName: (typed: string) => string;
  chooseLabel: string;
  busyLabel: string;
  /** The file types the chooser offers. */
  accept: string;
  hint: string;
  missingName: string;
  empty: string;
  /** One entry of the list, without its delete button. */
  entry: (item: ServerMedia) => ReactNode;
  deleteLabel: string;
}

/** A server emoji's name holds ASCII letters, digits and "_" only. */
export const cleanEmojiName = (typed: string) => typed.replace(/[^a-zA-Z0-9_]/g, '');

export const EMOJI_TAB: ServerMediaTabKind = {
  kind: 'emojis',
  heading: 'Server-Emojis',
  countLine: (count) => `${count}/50 Emojis verwendet`,
  uploadTitle: 'Emoji hochladen',
  placeholder: 'emoji_name',
  maxLength: 32,
  cleanName: cleanEmojiName,
  sentName: (typed) => typed.trim(),
  chooseLabel: '📁 Datei wählen',
  busyLabel: 'Lädt...',
  accept: 'image/png,image/jpeg,image/gif,image/webp',
  hint: 'PNG, JPG, GIF oder WebP · Max 256KB · Empfohlen: 128x128px',
  missingName: 'Emoji-Name eingeben!',
  empty: 'Noch keine Emojis hochgeladen',
  entry: (item) => (
    <>
      <img src={mediaUrl(item.url)} alt="" width={32} height={32} />
      <span className="ss-media-name">:{item.name}:</span>
    </>
  ),
  deleteLabel: '✕',
};

export const STICKER_TAB: ServerMediaTabKind = {
  kind: 'stickers',
  heading: 'Server-Sticker',
  placeholder: 'Sticker-Name',
  cleanName: (typed) => typed,
  sentName: (typed) => typed,
  chooseLabel: '📁 Hochladen',
  busyLabel: '...',
  accept: 'image/*',
  hint: 'PNG, GIF, WebP · Max 500KB · Empfohlen: 320x320px',
  missingName: 'Name eingeben!',
  empty: 'Noch keine Sticker',
  entry: (item) => (
    <>
      <img src={mediaUrl(item.url)} alt="" width={80} height={80} />
      <span className="ss-media-name">{item.name}</span>
    </>
  ),
  deleteLabel: 'Löschen',
};

/** The server's entries of the kind, loaded when the tab opens; a failed load leaves none. */
function useServerMedia(serverId: Id, kind: ServerMediaKind) {
  const [items, setItems] = useState<ServerMedia[]>([]);
  useEffect(() => {
    let current = true;
    fetchServerMedia(serverId, kind).then(
      (loaded) => {
        if (current && Array.isArray(loaded)) setItems(loaded);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [serverId, kind]);
  return [items, setItems] as const;
}

export function ServerMediaTab({ serverId, tab }: { serverId: Id; tab: ServerMediaTabKind }) {
  const [items, setItems] = useServerMedia(serverId, tab.kind);
  const [name, setName] = useState('');
  const [uploading, setUploading] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);

  const upload = async (file: File) => {
    if (!name.trim()) {
      showToast(tab.missingName, 'error');
      return;
    }
    setUploading(true);
    try {
      const added = await uploadServerMedia(serverId, tab.kind, tab.sentName(name), file);
      setItems((current) => [...current, added]);
      setName('');
    } catch {
      // The backend decides on size, type and count; a refused upload changes nothing.
    } finally {
      setUploading(false);
    }
  };

  const remove = async (item: ServerMedia) => {
    try {
      await deleteServerMedia(serverId, tab.kind, item.id);
      setItems((current) => current.filter((entry) => entry.id !== item.id));
    } catch {
      // The entry stays.
    }
  };

  return (
    <div className="ss-page">
      <h2>{tab.heading}</h2>
      {tab.countLine ? <p className="ss-muted">{tab.countLine(items.length)}</p> : null}
      <section className="ss-section ss-media-upload">
        {tab.uploadTitle ? <h3>{tab.uploadTitle}</h3> : null}
        <div className="ss-choice-row">
          <input
            className="ss-input"
            placeholder={tab.placeholder}
            aria-label={tab.placeholder}
            maxLength={tab.maxLength}
            value={name}
            onChange={(event) => setName(tab.cleanName(event.target.value))}
          />
          <button
            type="button"
            className="button-secondary ss-file-button"
            disabled={uploading}
            onClick={() => chooser.current?.click()}
          >
            {uploading ? tab.busyLabel : tab.chooseLabel}
          </button>
          <input
            ref={chooser}
            type="file"
            hidden
            accept={tab.accept}
            data-testid={`${tab.kind}-file`}
            onChange={(event) => {
              const file = event.target.files?.[0];
              // Emptied so that choosing the same file again is still a change.
              event.target.value = '';
              if (file) void upload(file);
            }}
          />
        </div>
        <p className="ss-hint">{tab.hint}</p>
      </section>
      {items.length === 0 ? (
        <p className="ss-muted">{tab.empty}</p>
      ) : (
        <ul className={`ss-media-list ss-media-${tab.kind}`}>
          {items.map((item) => (
            <li key={item.id} className="ss-media-entry" data-testid={`${tab.kind}-${item.id}`}>
              {tab.entry(item)}
              <button
                type="button"
                className="button-secondary ss-small-button"
                aria-label={`${item.name} löschen`}
                onClick={() => void remove(item)}
              >
                {tab.deleteLabel}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
