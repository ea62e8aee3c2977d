// What Enter or the send button does with the composer: slowmode and blank checks, slash commands, the
// attachment upload, the gateway frame, and emptying the composer.
import { errorText } from '../../core/errorText';
import { countText } from '../../core/plural';
import type { Id, OutgoingAttachment } from '../../core/records';
import type { ConfirmOptions } from '../../shell/dialogs';
import type { PendingAttachment, OpenChannel, ReplyTarget } from './composerTypes';
import type { ComposerRequests } from '../chatRequests';
import type { MentionUser } from './mentions';
import { parseSlashCommand, type ActionCommand } from './slashCommands';

/** The gateway frame of a sent message; "send_dm" in a direct conversation. */
export interface OutgoingMessageFrame {
  type: 'send_message' | 'send_dm';
  /** The text as typed, " " when it is empty. */
  content: string;
  replyTo: Id | null;
  attachment: OutgoingAttachment | null;
}

export interface SendStepDeps {
  getText: () => string;
  setText: (text: string) => void;
  getPendingAttachment: () => PendingAttachment | null;
  setPendingAttachment: (attachment: PendingAttachment | null) => void;
  getReplyTarget: () => ReplyTarget | null;
  clearReplyTarget: () => void;
  getSlowmodeRemaining: () => number;
  isUploading: () => boolean;
  setUploading: (uploading: boolean) => void;
  /** Percent of the running upload, null before the first report. */
  setUploadProgress: (percent: number | null) => void;
  isOwner: boolean;
  conversation: 'channel' | 'dm';
  /** The open server; null outside a server, a direct conversation included. */
  serverId: Id | null;
  /** The open text channel; null in a direct conversation. */
  channel: OpenChannel | null;
  /** The loaded members of the open server. */
  members: readonly MentionUser[];
  /** Whether the live connection can carry a message now. */
  isConnected: () => boolean;
  /** False when the connection could not take the frame; nothing was sent then. */
  sendFrame: (frame: OutgoingMessageFrame) => boolean;
  requests: ComposerRequests;
  toast: (message: string, type: 'success' | 'error') => void;
  confirm: (message: string, options: ConfirmOptions) => Promise<boolean>;
  /** A new slowmode was set on the channel; the shell updates its channel list. */
  onChannelSlowmode: (channelId: Id, seconds: number) => void;
  /** The shell's part after a send: drop the new-messages divider and stick the list to the bottom. */
  afterSend: () => void;
}

export const UPLOAD_FAILED_TEXT = 'Datei konnte nicht hochgeladen werden';

/**
 * Told when Enter is pressed without a connection. The text and the file stay in the composer to be sent
 * by hand once the connection bar is gone: nothing is queued, so nothing can go out twice or late.
 */
export const NOT_CONNECTED_TEXT = 'Keine Verbindung – die Nachricht wurde nicht gesendet und bleibt im Eingabefeld.';

const FALLBACK_ERROR = 'Fehler';

/** Runs a request and shows its success toast, or the error body's `error` (or "Fehler") when it fails. */
async function request(deps: SendStepDeps, call: () => Promise<unknown>, success: string): Promise<void> {
  try {
    await call();
    deps.toast(success, 'success');
  } catch (error) {
    deps.toast(errorText(error, FALLBACK_ERROR), 'error');
  }
}

/** The loaded member with that name, ignoring case. */
function findMember(deps: SendStepDeps, name: string): MentionUser | null {
  const wanted = name.toLowerCase();
  return deps.members.find((member) => member.username.toLowerCase() === wanted) ?? null;
}

const NOT_ON_A_SERVER = 'Nur auf einem Server verfügbar';

/**
 * Kicks the named member after confirmation; with a reason (which may be empty) bans them instead. The
 * name may start with "@".
 */
async function removeMember(deps: SendStepDeps, mention: string, reason: string | null): Promise<void> {
  const serverId = deps.serverId;
  if (serverId === null) return deps.toast(NOT_ON_A_SERVER, 'error');
  const name = mention.replace(/^@/, '');
  const member = findMember(deps, name);
  if (!member) return deps.toast(`User "${name}" nicht gefunden`, 'error');
  const ban = reason !== null;
  const confirmed = await deps.confirm(`${member.username} wirklich ${ban ? 'bannen' : 'kicken'}?`, {
    title: ban ? 'Mitglied bannen' : 'Mitglied kicken',
    danger: true,
    confirmLabel: ban ? 'Bannen' : 'Kicken',
  });
  if (!confirmed) return;
  await request(
    deps,
    () => (ban ? deps.requests.banMember(serverId, member.id, reason) : deps.requests.kickMember(serverId, member.id)),
    `${member.username} ${ban ? 'wurde gebannt' : 'wurde gekickt'}`,
  );
}

const actions: Record<ActionCommand['name'], (deps: SendStepDeps, argument: string) => Promise<void>> = {
  async '/nick'(deps, argument) {
    const serverId = deps.serverId;
    if (serverId === null) return deps.toast(NOT_ON_A_SERVER, 'error');
    const nickname = argument.trim();
    await request(
      deps,
      () => deps.requests.setNickname(serverId, argument),
      nickname === '' ? 'Nickname zurückgesetzt' : `Nickname geändert zu "${nickname}"`,
    );
  },
  async '/kick'(deps, argument) {
    await removeMember(deps, argument.trim(), null);
  },
  async '/ban'(deps, argument) {
    const [name = '', ...reason] = argument.trim().split(/\s+/);
    await removeMember(deps, name, reason.join(' '));
  },
  async '/slowmode'(deps, argument) {
    const channel = deps.channel;
    if (channel === null) return deps.toast('Kein Kanal ausgewählt', 'error');
    const seconds = Math.max(0, parseInt(argument, 10) || 0);
    try {
      await deps.requests.setSlowmode(channel.server_id, channel.id, seconds);
    } catch (error) {
      return deps.toast(errorText(error, FALLBACK_ERROR), 'error');
    }
    deps.onChannelSlowmode(channel.id, seconds);
    deps.toast(seconds === 0 ? 'Slowmode deaktiviert' : `Slowmode auf ${seconds}s gesetzt`, 'success');
  },
};

/** Uploads the pending file; null when the upload fails, which the message survives. */
async function uploadPending(deps: SendStepDeps, pending: PendingAttachment): Promise<OutgoingAttachment | null> {
  const { file, isSpoiler } = pending;
  deps.setUploading(true);
  deps.setUploadProgress(null);
  console.log('[Upload] Starte Upload:', file.name, file.size, file.type);
  try {
    const uploaded = await deps.requests.upload(file, deps.setUploadProgress);
    console.log('[Upload] Erfolg:', uploaded);
    return { ...uploaded, isSpoiler };
  } catch (error) {
    console.error('[Upload] Fehler:', error);
    deps.toast(errorText(error, UPLOAD_FAILED_TEXT), 'error');
    return null;
  } finally {
    deps.setUploading(false);
    deps.setUploadProgress(null);
    // A file chosen while this one was uploading stays for the next message.
    if (deps.getPendingAttachment()?.file === file) deps.setPendingAttachment(null);
  }
}

/** Sends the composer's content, or runs the slash command it holds. */
export async function runSendSteps(deps: SendStepDeps): Promise<void> {
  // A second Enter while the file is still uploading would send the message twice.
  if (deps.isUploading()) return;

  const slowmode = deps.getSlowmodeRemaining();
  if (slowmode > 0) {
    deps.toast(`Slowmode aktiv! Noch ${countText(slowmode, 'Sekunde', 'Sekunden')} warten.`, 'error');
    return;
  }

  const text = deps.getText();
  const pending = deps.getPendingAttachment();
  if (text.trim() === '' && !pending) return;

  const parsed = parseSlashCommand(text);
  if (parsed) {
    const { command, argument } = parsed;
    if (command.adminOnly && !deps.isOwner) {
      deps.toast('Keine Berechtigung für diesen Befehl', 'error');
      return;
    }
    if (command.kind === 'text') {
      deps.setText(command.result(argument));
      return;
    }
    await actions[command.name](deps, argument);
    deps.setText('');
    return;
  }

  // Checked before the upload too, so a file is not uploaded for a message that cannot go.
  if (!deps.isConnected()) {
    deps.toast(NOT_CONNECTED_TEXT, 'error');
    return;
  }
  const replyTo = deps.getReplyTarget()?.id ?? null;
  const attachment = pending ? await uploadPending(deps, pending) : null;
  const sent = deps.sendFrame({
    type: deps.conversation === 'dm' ? 'send_dm' : 'send_message',
    content: text === '' ? ' ' : text,
    replyTo,
    attachment,
  });
  if (!sent) {
    // The connection went while the file uploaded: the file comes back unless another one was chosen.
    if (pending && !deps.getPendingAttachment()) deps.setPendingAttachment(pending);
    deps.toast(NOT_CONNECTED_TEXT, 'error');
    return;
  }
  deps.afterSend();
  // What was typed while the file uploaded is kept.
  if (deps.getText() === text) deps.setText('');
  deps.clearReplyTarget();
}
