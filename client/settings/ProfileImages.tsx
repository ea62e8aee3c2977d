// The banner, uploaded as soon as it is chosen, and the profile picture, which the save button uploads.
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../core/errorText';
import { mediaUrl } from '../core/mediaUrl';
import { useSessionStore } from '../core/sessionStore';
import { showToast } from '../shell/toasts';
import { useLayoutStore } from './layoutStore';
import { storeOwnUser } from './settingsOpening';
import { uploadBanner } from './settingsRequests';

function chosenFile(input: HTMLInputElement): File | null {
  const file = input.files?.[0] ?? null;
  // The same file may be chosen again after a failure.
  input.value = '';
  return file;
}

export function BannerArea() {
  const banner = useSessionStore((state) => state.user?.banner);
  const accent = useLayoutStore((state) => state.accentColor);
  const [uploading, setUploading] = useState(false);
  const input = useRef<HTMLInputElement>(null);

  const upload = async (file: File) => {
    setUploading(true);
    try {
      storeOwnUser({ banner: await uploadBanner(file) });
    } catch (error) {
      showToast(errorText(error, 'Fehler beim Hochladen'), 'error');
    } finally {
      setUploading(false);
    }
  };

  const background = banner
    ? { backgroundImage: `url(${mediaUrl(banner)})`, backgroundSize: 'cover', backgroundPosition: 'center' }
    : { background: `linear-gradient(135deg, ${accent}88, ${accent}22)` };

  return (
    <>
      <button
        type="button"
        className="settings-banner"
        style={background}
        disabled={uploading}
        data-testid="profile-banner"
        onClick={() => input.current?.click()}
      >
        <span className="settings-banner-hint">{uploading ? 'Lädt hoch...' : '🖼️ Banner ändern'}</span>
      </button>
      <input
        ref={input}
        type="file"
        accept="image/*"
        hidden
        aria-label="Banner-Datei"
        onChange={(event) => {
          const file = chosenFile(event.currentTarget);
          if (file) void upload(file);
        }}
      />
    </>
  );
}

/** The chosen file as a data address, once it has been read; null while none is chosen. */
function useLocalPreview(file: File | null): string | null {
  const [preview, setPreview] = useState<{ file: File; address: string } | null>(null);
  useEffect(() => {
    if (!file) return;
    let alive = true;
    const reader = new FileReader();
    reader.onload = () => {
      if (alive && typeof reader.result === 'string') setPreview({ file, address: reader.result });
    };
    reader.readAsDataURL(file);
    return () => {
      alive = false;
    };
  }, [file]);
  return preview && preview.file === file ? preview.address : null;
}

export function PictureChooser({
  file,
  name,
  onChoose,
}: {
  file: File | null;
  name: string;
  onChoose: (file: File) => void;
}) {
  const avatar = useSessionStore((state) => state.user?.avatar);
  const preview = useLocalPreview(file);
  const input = useRef<HTMLInputElement>(null);
  const choose = () => input.current?.click();
  const shown = preview ?? (avatar ? mediaUrl(avatar) : null);

  return (
    <div className="settings-picture">
      <button type="button" className="settings-picture-circle" aria-label="Profilbild ändern" onClick={choose}>
        {shown ? (
          <img src={shown} alt="Profilbild" />
        ) : (
          <span className="avatar-fallback">{name.charAt(0).toUpperCase()}</span>
        )}
      </button>
      <div>
        <div className="settings-label">Profilbild</div>
        <div className="settings-hint">JPG, PNG, WebP oder GIF · max 8MB</div>
        <button type="button" className="button-secondary" onClick={choose}>
          Bild auswählen
        </button>
      </div>
      <input
        ref={input}
        type="file"
        accept="image/*"
        hidden
        aria-label="Profilbild-Datei"
        onChange={(event) => {
          const chosen = chosenFile(event.currentTarget);
          if (chosen) onChoose(chosen);
        }}
      />
    </div>
  );
}
