// The chat's side of the composer: its text, the send steps over the chat's state and the open
// selection, and what a send changes (divider, bottom, the slowmode of the shell's channel lists).
import { isOwner } from '../core/access';
import { gatewayStore } from '../core/gatewayStore';
import type { Id } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { confirmDialog } from '../shell/dialogs';
import { showToast } from '../shell/toasts';
import type { ChatHostStore } from './chatHost';
import { composerRequests } from './chatRequests';
import { NOT_CONNECTED_TEXT, runSendSteps, type SendStepDeps } from './composer/sendSteps';
import type { MessageFields } from './messageOperations';

export interface ComposerFields {
  pendingAttachment: { file: File; isSpoiler: boolean } | null;
  uploading: boolean;
  /** Percent of the running upload; null while unknown. */
  uploadProgress: number | null;
  emojiPickerOpen: boolean;
  /** Where the divider "Neue Nachrichten" stands: the conversation's id and its unread count when opened. */
  dividerAnchor: { key: Id; count: number } | null;
  /** Whole seconds until the open channel's slowmode lets the next message through. */
  slowmodeRemaining: number;
}

export interface ComposerOperations {
  /** A change of the composer text; every change sends one typing frame. */
  setComposerText: (text: string) => void;
  /** Enter or the send button. */
  send: () => Promise<void>;
  /** Sends a chosen sticker's text or GIF's address at once into the open channel, answering the reply target. */
  sendPicked: (content: string) => void;
}

export function initialComposerFields(): ComposerFields {
  return {
    pendingAttachment: null,
    uploading: false,
    uploadProgress: null,
    emojiPickerOpen: false,
    dividerAnchor: null,
    slowmodeRemaining: 0,
  };
}

/** The chat store's own fields, and the shell around it. */
interface ChatAccess {
  set: (fields: Partial<ComposerFields & MessageFields>) => void;
  get: () => ComposerFields & MessageFields;
  host: ChatHostStore;
}

export function createComposerOperations({ set, get, host }: ChatAccess): ComposerOperations {
  function sendStepDeps(): SendStepDeps {
    const { selectedServer, selectedChannel, selectedDm, users } = host.getState();
    return {
      getText: () => get().composerText,
      setText: (composerText) => set({ composerText }),
      getPendingAttachment: () => get().pendingAttachment,
      setPendingAttachment: (pendingAttachment) => set({ pendingAttachment }),
      getReplyTarget: () => get().replyTo,
      clearReplyTarget: () => set({ replyTo: null }),
      getSlowmodeRemaining: () => get().slowmodeRemaining,
      isUploading: () => get().uploading,
      setUploading: (uploading) => set({ uploading }),
      setUploadProgress: (uploadProgress) => set({ uploadProgress }),
      isOwner: isOwner(selectedServer, sessionStore.getState().user),
      conversation: selectedDm && !selectedChannel ? 'dm' : 'channel',
      serverId: selectedServer?.id ?? null,
      channel: selectedChannel,
      members: users,
      isConnected: () => gatewayStore.getState().connection === 'authenticated',
      sendFrame(frame) {
        const gateway = gatewayStore.getState();
        if (frame.type === 'send_dm') return gateway.sendDm(frame.content, frame.replyTo, frame.attachment);
        return gateway.sendMessage(frame.content, frame.replyTo, frame.attachment);
      },
      requests: composerRequests,
      toast: (message, type) => showToast(message, type),
      confirm: confirmDialog,
      onChannelSlowmode(channelId, seconds) {
        host.getState().updateChannel({ id: channelId, slowmode_seconds: seconds });
      },
      afterSend() {
        const { dividerAnchor } = get();
        const { selectedChannel: open, selectedDm: partner } = host.getState();
        const openId = open?.id ?? partner?.id;
        set({ stickToBottom: true, dividerAnchor: dividerAnchor?.key === openId ? null : dividerAnchor });
      },
    };
  }

  return {
    setComposerText(composerText) {
      set({ composerText });
      gatewayStore.getState().sendTyping();
    },
    send: () => runSendSteps(sendStepDeps()),
    sendPicked(content) {
      // Direct conversations have no channel frame to carry it.
      if (!host.getState().selectedChannel) return;
      if (!gatewayStore.getState().sendMessage(content, get().replyTo?.id ?? null, null))
        showToast(NOT_CONNECTED_TEXT, 'error');
    },
  };
}
