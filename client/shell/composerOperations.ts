// The shell's side of the composer: its text, the send steps over the shell's state, and what a send
// changes in the shell (divider, bottom, slowmode of the channel list).
import { runSendSteps, type SendStepDeps } from '../chat/composer/sendSteps';
import { composerRequests } from '../chat/chatRequests';
import { isOwner } from '../core/access';
import { gatewayStore } from '../core/gatewayStore';
import type { Channel, DmPartner, Id, Server, User } from '../core/records';
import { sessionStore } from '../core/sessionStore';
import { confirmDialog } from './dialogs';
import type { MessageFields } from './messageOperations';
import { showToast } from './toasts';

export interface ComposerFields {
  pendingAttachment: { file: File; isSpoiler: boolean } | null;
  uploading: boolean;
  /** Percent of the running upload; null while unknown. */
  uploadProgress: number | null;
  emojiPickerOpen: boolean;
}

export interface ComposerOperations {
  /** A change of the composer text; every change sends one typing frame. */
  setComposerText: (text: string) => void;
  /** Enter or the send button. */
  send: () => Promise<void>;
}

export function initialComposerFields(): ComposerFields {
  return { pendingAttachment: null, uploading: false, uploadProgress: null, emojiPickerOpen: false };
}

interface ShellAccess {
  set: (
    fields: Partial<
      ComposerFields &
        MessageFields & {
          channels: Channel[];
          selectedChannel: Channel | null;
          dividerAnchor: { key: Id; count: number } | null;
        }
    >,
  ) => void;
  get: () => ComposerFields &
    MessageFields & {
      users: User[];
      channels: Channel[];
      selectedServer: Server | null;
      selectedChannel: Channel | null;
      selectedDm: DmPartner | null;
      slowmodeRemaining: number;
      dividerAnchor: { key: Id; count: number } | null;
    };
}

export function createComposerOperations({ set, get }: ShellAccess): ComposerOperations {
  function sendStepDeps(): SendStepDeps {
    const { selectedServer, selectedChannel, selectedDm, users } = get();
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
      sendFrame(frame) {
        const gateway = gatewayStore.getState();
        if (frame.type === 'send_dm') gateway.sendDm(frame.content, frame.replyTo, frame.attachment);
        else gateway.sendMessage(frame.content, frame.replyTo, frame.attachment);
      },
      requests: composerRequests,
      toast: (message, type) => showToast(message, type),
      confirm: confirmDialog,
      onChannelSlowmode(channelId, seconds) {
        const { channels, selectedChannel: open } = get();
        set({
          channels: channels.map((channel) =>
            channel.id === channelId ? { ...channel, slowmode_seconds: seconds } : channel,
          ),
          selectedChannel: open?.id === channelId ? { ...open, slowmode_seconds: seconds } : open,
        });
      },
      afterSend() {
        const { dividerAnchor, selectedChannel: open, selectedDm: partner } = get();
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
  };
}
