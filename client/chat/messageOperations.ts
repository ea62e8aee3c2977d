// What the chat does for the message list: replies, edits, removals, reactions, polls, pins, reports,
// bookmarks, forwarding and the jump to a message. The list only calls these; it sends nothing itself.
import { config } from '../core/config';
import { gatewayStore } from '../core/gatewayStore';
import type { Channel, DmPartner, Id, Message, NewPoll } from '../core/records';
import { confirmDialog, promptDialog } from '../shell/dialogs';
import type { AnchorRect } from '../shell/popoverPlacement';
import { webAppUrl } from '../shell/inviteLink';
import { showToast } from '../shell/toasts';
import type { ChatHostStore } from './chatHost';
import * as chatRequests from './chatRequests';
import type { ListMessage } from './messages/messageRows';

/** Without a connection the poll stays in its dialog, to be created once the connection bar is gone. */
export const POLL_NOT_CONNECTED_TEXT = 'Keine Verbindung – die Umfrage wurde nicht erstellt und bleibt im Dialog.';

export const HIGHLIGHT_MS = 2500;
/** How many messages before a given one the backend answers with those around it. */
export const AROUND_REACH = 50;
/** The composer takes the focus this long after a forward, once the new conversation is shown. */
export const FORWARD_FOCUS_DELAY_MS = 50;

export type ForwardTarget = { kind: 'channel'; channel: Channel } | { kind: 'dm'; partner: DmPartner };

export interface MessageFields {
  /** The message being answered; the composer shows it. */
  replyTo: ListMessage | null;
  editing: { id: Id; text: string } | null;
  messageMenu: { x: number; y: number; subject: ListMessage } | null;
  /** The open reaction picker: its message and the box of the button that opened it. */
  reactionPicker: { messageId: Id; anchor: AnchorRect } | null;
  forwardMessage: ListMessage | null;
  highlightedMessage: Id | null;
  /** Message to jump to once the open channel's history arrives. */
  pendingJump: Id | null;
  /** The list follows the newest message while set. */
  stickToBottom: boolean;
  pollDialogOpen: boolean;
  composerText: string;
  /** Counts requests to focus the composer; the chat area focuses it on every change. */
  composerFocusRequest: number;
}

export interface MessageOperations {
  startReply: (message: ListMessage) => void;
  startEdit: (message: ListMessage) => void;
  saveEdit: () => void;
  deleteMessage: (message: ListMessage) => Promise<void>;
  toggleReaction: (message: ListMessage, emoji: string) => Promise<void>;
  vote: (message: ListMessage, pollId: Id, optionId: Id) => Promise<void>;
  closePoll: (message: ListMessage, pollId: Id) => Promise<void>;
  setPinned: (message: ListMessage, pinned: boolean) => Promise<void>;
  reportMessage: (message: ListMessage) => Promise<void>;
  bookmarkMessage: (message: ListMessage) => Promise<void>;
  messageLink: (message: ListMessage) => string;
  forwardTo: (target: ForwardTarget) => void;
  /** False when nothing was sent: no channel open, or no connection (then the user is told). */
  createPoll: (poll: NewPoll) => boolean;
  jumpToMessage: (serverId: Id | null, channelId: Id, messageId: Id) => Promise<void>;
  /**
   * Shows the answered message of a reply: in a channel by the jump; in a conversation, which has no load
   * around a message, only when it is loaded.
   */
  jumpToReply: (messageId: Id) => Promise<void>;
  /**
   * After too long an absence the channel's list holds only its newest messages: the reader at the top of
   * the list gets those before them, a load at a time.
   */
  loadOlder: () => Promise<void>;
  /** Carries out `pendingJump` when the history of the open channel arrives. */
  onMessageHistory: (channelId: Id | null) => void;
  focusComposer: () => void;
}

export function initialMessageFields(): MessageFields {
  return {
    replyTo: null,
    editing: null,
    messageMenu: null,
    reactionPicker: null,
    forwardMessage: null,
    highlightedMessage: null,
    pendingJump: null,
    stickToBottom: true,
    pollDialogOpen: false,
    composerText: '',
    composerFocusRequest: 0,
  };
}

/** The chat store's own fields, and the shell around it. */
interface ChatAccess {
  set: (fields: Partial<MessageFields>) => void;
  get: () => MessageFields;
  host: ChatHostStore;
}

/** Requests of the list that ignore failures: the list changes only through the frames that follow. */
async function quietly(request: () => Promise<unknown>): Promise<void> {
  try {
    await request();
  } catch {
    // Nothing is shown; the message stays as it was.
  }
}

/** The text the composer gets when a message is forwarded. */
export function forwardText(message: ListMessage): string {
  let text = `↪️ Weitergeleitet von **@${message.username}**:\n${message.content}`;
  const first = message.attachments?.[0];
  if (first) text += `\n${config.apiBaseUrl}${first.url}`;
  return text;
}

export function createMessageOperations({ set, get, host }: ChatAccess): MessageOperations {
  const shell = () => host.getState();
  let highlightTimer: ReturnType<typeof setTimeout> | undefined;
  let loadingOlder = false;

  /** The open channel for the requests that act only while a channel is open. */
  function openChannelId(): Id | null {
    return shell().selectedChannel?.id ?? null;
  }

  async function loadAround(channelId: Id, messageId: Id): Promise<void> {
    let answer: Message[];
    try {
      answer = await chatRequests.messagesAround(channelId, messageId);
    } catch {
      return;
    }
    if (!Array.isArray(answer) || shell().selectedChannel?.id !== channelId) return;
    gatewayStore.getState().setMessages(answer);
    highlight(messageId);
  }

  function highlight(messageId: Id): void {
    // The reader is taken away from the newest message, so the list must not pull the view back down.
    set({ highlightedMessage: messageId, stickToBottom: false });
    clearTimeout(highlightTimer);
    highlightTimer = setTimeout(() => {
      if (get().highlightedMessage === messageId) set({ highlightedMessage: null });
    }, HIGHLIGHT_MS);
  }

  const operations: MessageOperations = {
    startReply(message) {
      set({ replyTo: message });
      operations.focusComposer();
    },

    startEdit(message) {
      set({ editing: { id: message.id, text: message.content } });
    },

    saveEdit() {
      const editing = get().editing;
      if (!editing) return;
      const content = editing.text.trim();
      if (content !== '') gatewayStore.getState().editMessage(editing.id, content);
      set({ editing: null });
    },

    async deleteMessage(message) {
      const confirmed = await confirmDialog('Nachricht löschen?', {
        title: 'Nachricht löschen',
        danger: true,
        confirmLabel: 'Löschen',
      });
      if (confirmed) gatewayStore.getState().deleteMessage(message.id);
    },

    async toggleReaction(message, emoji) {
      const channelId = openChannelId();
      if (channelId) await quietly(() => chatRequests.toggleReaction(channelId, message.id, emoji));
    },

    async vote(message, pollId, optionId) {
      const channelId = openChannelId();
      if (channelId) await quietly(() => chatRequests.votePoll(channelId, message.id, pollId, optionId));
    },

    async closePoll(message, pollId) {
      const channelId = openChannelId();
      if (channelId) await quietly(() => chatRequests.closePoll(channelId, message.id, pollId));
    },

    async setPinned(message, pinned) {
      const channelId = openChannelId();
      if (channelId) await quietly(() => chatRequests.setPinned(channelId, message.id, pinned));
    },

    async reportMessage(message) {
      const reason = await promptDialog('Grund für die Meldung:', {
        title: 'Nachricht melden',
        placeholder: 'Grund eingeben...',
      });
      if (reason === null || reason.trim() === '') return;
      await quietly(async () => {
        await chatRequests.reportMessage(message.id, reason.trim());
        showToast('Nachricht wurde gemeldet', 'success');
      });
    },

    async bookmarkMessage(message) {
      await quietly(async () => {
        await chatRequests.addBookmark(message.id);
        await shell().reloadBookmarks();
      });
    },

    messageLink(message) {
      const { selectedServer, selectedChannel } = shell();
      return `${webAppUrl()}/channels/${selectedServer?.id ?? ''}/${selectedChannel?.id ?? ''}/${message.id}`;
    },

    forwardTo(target) {
      const message = get().forwardMessage;
      if (!message) return;
      if (target.kind === 'channel') shell().selectChannel(target.channel);
      else {
        shell().showDms();
        shell().selectDm(target.partner);
      }
      set({ forwardMessage: null, composerText: forwardText(message) });
      setTimeout(() => operations.focusComposer(), FORWARD_FOCUS_DELAY_MS);
    },

    createPoll(poll) {
      if (!shell().selectedChannel) return false;
      const gateway = gatewayStore.getState();
      if (gateway.connection !== 'authenticated') {
        showToast(POLL_NOT_CONNECTED_TEXT, 'error');
        return false;
      }
      const { question, options, allowMultiple, anonymous, durationHours } = poll;
      gateway.sendPoll(question, options, allowMultiple, anonymous, durationHours, get().replyTo?.id ?? null);
      set({ replyTo: null });
      return true;
    },

    async jumpToMessage(serverId, channelId, messageId) {
      shell().closeNavigationPanels();
      const { selectedServer, selectedChannel, servers } = shell();
      if (serverId && serverId !== selectedServer?.id) {
        const server = servers.find((entry) => entry.id === serverId);
        if (!server) return;
        const channel = (await shell().openServer(server))?.find((entry) => entry.id === channelId);
        if (!channel) return;
        shell().selectChannel(channel);
        set({ pendingJump: messageId });
        return;
      }
      if (channelId !== selectedChannel?.id) {
        const channel = shell().channels.find((entry) => entry.id === channelId);
        if (!channel) return;
        shell().selectChannel(channel);
        set({ pendingJump: messageId });
        return;
      }
      await loadAround(channelId, messageId);
    },

    async jumpToReply(messageId) {
      const channel = shell().selectedChannel;
      if (channel) return operations.jumpToMessage(null, channel.id, messageId);
      if (gatewayStore.getState().dmMessages.some((message) => message.id === messageId)) highlight(messageId);
    },

    async loadOlder() {
      const channelId = openChannelId();
      const { olderMissed, messages, currentChannel } = gatewayStore.getState();
      const oldest = messages[0];
      if (loadingOlder || !olderMissed || !oldest || channelId === null || currentChannel !== channelId) return;
      loadingOlder = true;
      try {
        const answer = await chatRequests.messagesAround(channelId, oldest.id);
        const gateway = gatewayStore.getState();
        if (!Array.isArray(answer) || gateway.currentChannel !== channelId || gateway.messages[0]?.id !== oldest.id)
          return;
        const end = answer.findIndex((message) => message.id === oldest.id);
        const older = end < 0 ? [] : answer.slice(0, end);
        gateway.addOlder(older, older.length >= AROUND_REACH);
      } catch {
        // The reader may scroll up again to try once more.
      } finally {
        loadingOlder = false;
      }
    },

    onMessageHistory(channelId) {
      const { pendingJump, highlightedMessage } = get();
      const { selectedChannel } = shell();
      if (!selectedChannel || channelId !== selectedChannel.id) return;
      if (pendingJump !== null) {
        set({ pendingJump: null });
        void loadAround(selectedChannel.id, pendingJump);
        return;
      }
      // A history that arrives while a jump is shown (the re-join after signing in) does not take the
      // message away from the reader.
      const shown = gatewayStore.getState().messages.some((message) => message.id === highlightedMessage);
      if (highlightedMessage !== null && !shown) void loadAround(selectedChannel.id, highlightedMessage);
    },

    focusComposer() {
      set({ composerFocusRequest: get().composerFocusRequest + 1 });
    },
  };
  return operations;
}
