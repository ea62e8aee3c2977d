// Any user's profile: banner, picture, presence, status line, activity, roles of the open server and,
// for other users, the private note and the actions to write and to block.
import { useEffect, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { cosmeticClassesOf, type InventoryItem } from '../core/cosmetics';
import { onGatewayEvent } from '../core/gatewayEvents';
import { mediaUrl } from '../core/mediaUrl';
import type { Id, Role, User } from '../core/records';
import { useSessionStore } from '../core/sessionStore';
import { useLayoutStore } from '../settings/layoutStore';
import { confirmDialog } from './dialogs';
import { activityOf, highestRole, memberSince, popupColour, popupPresence, shownRoles } from './profileDisplay';
import { blockUser, fetchInventory, fetchMemberRoles, fetchNote, fetchProfile, saveNote } from './profileRequests';
import './profilePopup.css';
import { useDialogFocus } from './useDialogFocus';
import { usePopoverPlacement } from './usePopoverPlacement';

export interface ProfilePopupProps {
  userId: Id;
  onClose: () => void;
  /** Opens a conversation with the shown user; without it the popup offers none. */
  onStartDm?: (user: User) => void;
  currentServerId?: Id | null;
}

/** The wait after the last keystroke before the note is saved. */
export const NOTE_SAVE_DELAY_MS = 800;
export const NOTE_SAVED_NOTICE_MS = 1500;
export const NOTE_LIMIT = 256;

/** A value that belongs to one request key, so a late answer for an earlier user never shows. */
interface Keyed<T> {
  key: string;
  value: T;
}

function useProfileData(userId: Id, serverId: Id | null, own: boolean) {
  const [profile, setProfile] = useState<Keyed<User> | null>(null);
  const [roles, setRoles] = useState<Keyed<Role[]> | null>(null);
  const [note, setNote] = useState<Keyed<string> | null>(null);
  const [inventory, setInventory] = useState<Keyed<InventoryItem[]> | null>(null);
  const key = `${userId}|${serverId ?? ''}`;

  useEffect(() => {
    let alive = true;
    const keep =
      <T,>(set: (entry: Keyed<T>) => void) =>
      (value: T) => {
        if (alive) set({ key, value });
      };
    const ignore = () => undefined;
    fetchProfile(userId).then(keep(setProfile), ignore);
    fetchInventory(userId).then(keep(setInventory), ignore);
    if (serverId) fetchMemberRoles(serverId, userId).then(keep(setRoles), ignore);
    if (!own) fetchNote(userId).then(keep(setNote), ignore);
    return () => {
      alive = false;
    };
  }, [key, userId, serverId, own]);

  useEffect(
    () =>
      onGatewayEvent('user_updated', (changed) => {
        if (changed.id !== userId) return;
        setProfile((current) => (current ? { ...current, value: { ...current.value, ...changed } } : current));
      }),
    [userId],
  );

  return {
    profile: profile?.key === key ? profile.value : null,
    roles: roles?.key === key && Array.isArray(roles.value) ? roles.value : [],
    note: note?.key === key ? note.value : null,
    inventory: inventory?.key === key && Array.isArray(inventory.value) ? inventory.value : [],
  };
}

function NoteBox({ userId, loaded }: { userId: Id; loaded: string | null }) {
  const [typed, setTyped] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const saveTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  // A pending save runs even after the popup has closed; only the notice goes with it.
  useEffect(() => () => clearTimeout(noticeTimer.current), []);

  const change = (text: string) => {
    setTyped(text);
    setSaved(false);
    clearTimeout(saveTimer.current);
    saveTimer.current = setTimeout(() => {
      saveNote(userId, text).then(
        () => {
          setSaved(true);
          clearTimeout(noticeTimer.current);
          noticeTimer.current = setTimeout(() => setSaved(false), NOTE_SAVED_NOTICE_MS);
        },
        () => undefined,
      );
    }, NOTE_SAVE_DELAY_MS);
  };

  return (
    <div className="profile-note">
      <label className="profile-section-title" htmlFor={`note-${userId}`}>
        📝 Notiz (nur für dich sichtbar)
      </label>
      <textarea
        id={`note-${userId}`}
        rows={2}
        maxLength={NOTE_LIMIT}
        placeholder="Notiz hinzufügen..."
        value={typed ?? loaded ?? ''}
        onChange={(event) => change(event.target.value)}
      />
      {saved ? <span className="profile-note-saved">Gespeichert</span> : null}
    </div>
  );
}

interface PopupCardProps {
  className: string;
  label: string;
  onClose: () => void;
  children: ReactNode;
}

/**
 * The card in the middle of the window, kept inside it however small the window gets; it holds the keyboard
 * while open and gives the focus back on closing.
 */
function PopupCard({ className, label, onClose, children }: PopupCardProps) {
  const card = useDialogFocus(onClose);
  usePopoverPlacement(card, null);
  return (
    <div ref={card} className={className} role="dialog" aria-modal="true" tabIndex={-1} aria-label={label}>
      {children}
    </div>
  );
}

export function ProfilePopup({ userId, onClose, onStartDm, currentServerId = null }: ProfilePopupProps) {
  const ownId = useSessionStore((state) => state.user?.id);
  const themeAccent = useLayoutStore((state) => state.accentColor);
  const own = ownId === userId;
  const { profile, roles, note, inventory } = useProfileData(userId, currentServerId, own);
  if (!profile) return null;

  const top = highestRole(roles);
  const colour = popupColour(roles, profile, themeAccent);
  const presence = popupPresence(profile.status);
  const since = memberSince(profile.created_at);
  const activity = activityOf(profile.activity_type);
  const cosmetics = cosmeticClassesOf(profile, inventory);
  const nameColour = cosmetics.name ? undefined : top?.color || profile.accent_color || undefined;

  const closeOutside = (event: MouseEvent) => {
    if (event.target === event.currentTarget) onClose();
  };

  const block = async () => {
    const confirmed = await confirmDialog(`${profile.username} blockieren?`, {
      title: 'User blockieren',
      danger: true,
      confirmLabel: 'Blockieren',
    });
    if (!confirmed) return;
    blockUser(profile.id).then(onClose, () => undefined);
  };

  const bannerStyle = profile.banner
    ? { backgroundImage: `url(${mediaUrl(profile.banner)})`, backgroundSize: 'cover', backgroundPosition: 'center' }
    : { background: `linear-gradient(135deg, ${colour}cc, ${colour}33)` };

  return (
    <div className="profile-popup-layer" onClick={closeOutside}>
      <PopupCard
        className={`profile-popup-card ${cosmetics.theme ?? ''}`}
        label={`Profil von ${profile.username}`}
        onClose={onClose}
      >
        <div
          className={`profile-popup-banner ${cosmetics.banner ?? ''}`}
          style={bannerStyle}
          data-testid="profile-popup-banner"
        >
          <button type="button" className="profile-popup-close" aria-label="Schließen" onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="profile-popup-picture">
          <div className={`profile-popup-frame ${cosmetics.frame ?? ''}`}>
            {profile.avatar ? (
              <img
                className="profile-popup-avatar"
                src={mediaUrl(profile.avatar)}
                alt={profile.username}
                style={top ? { boxShadow: `0 0 16px ${top.color}66` } : undefined}
              />
            ) : (
              <span
                className="profile-popup-avatar avatar-fallback"
                style={{
                  color: top?.color || 'var(--accent-bright)',
                  boxShadow: top ? `0 0 16px ${top.color}66` : undefined,
                }}
                aria-hidden
              >
                {profile.username.charAt(0).toUpperCase()}
              </span>
            )}
          </div>
          <span
            className="profile-popup-dot"
            style={{ background: presence.colour }}
            title={presence.label}
            data-testid="profile-presence-dot"
          />
        </div>
        <div className="profile-popup-body">
          <div className="profile-popup-name-line">
            <span
              className={`profile-popup-name ${cosmetics.name ?? ''}`}
              style={nameColour ? { color: nameColour } : undefined}
            >
              {profile.username}
            </span>
            {profile.pronouns ? <span className="profile-popup-pronouns">{profile.pronouns}</span> : null}
            <span className="profile-popup-presence">{presence.label}</span>
          </div>
          {profile.custom_status ? (
            <p className="profile-popup-status">
              {profile.custom_status_emoji ? `${profile.custom_status_emoji} ` : ''}
              {profile.custom_status}
            </p>
          ) : null}
          {profile.activity ? (
            <p className="profile-popup-activity">
              {activity.icon} {activity.verb} <strong>{profile.activity}</strong>
            </p>
          ) : null}
          {since ? <p className="profile-popup-since">📅 Mitglied seit {since}</p> : null}
          {profile.bio ? (
            <section className="profile-popup-section" aria-label="Über mich">
              <h4 className="profile-section-title">Über mich</h4>
              <p className="profile-popup-bio">{profile.bio}</p>
            </section>
          ) : null}
          {shownRoles(roles).length > 0 ? (
            <ul className="profile-popup-roles" aria-label="Rollen">
              {shownRoles(roles).map((role) => (
                <li key={role.id} className="profile-role-chip">
                  <span className="profile-role-dot" style={{ background: role.color }} aria-hidden />
                  {role.icon ? `${role.icon} ` : ''}
                  {role.name}
                </li>
              ))}
            </ul>
          ) : null}
          {own ? null : (
            <>
              <NoteBox key={profile.id} userId={profile.id} loaded={note} />
              <div className="profile-popup-actions">
                {onStartDm ? (
                  <button
                    type="button"
                    className="button-primary"
                    onClick={() => {
                      onStartDm(profile);
                      onClose();
                    }}
                  >
                    💬 Nachricht senden
                  </button>
                ) : null}
                <button type="button" className="button-danger" title="Blockieren" onClick={() => void block()}>
                  🚫
                </button>
              </div>
            </>
          )}
        </div>
      </PopupCard>
    </div>
  );
}
