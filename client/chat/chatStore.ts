// The chat's state while the shell is mounted: the open conversation's reply, edit, menus, pickers,
// dialogs and composer. The shell's selection is read through its host face; one store per mount.
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { GatewayEventMap, RefusedSend } from '../core/gatewayEvents';
import type { OpenedConversation } from '../core/records';
import { unreadStore } from '../core/unreadStore';
import type { ChatHostStore } from './chatHost';
import {
  createComposerOperations,
  initialComposerFields,
  type ComposerFields,
  type ComposerOperations,
} from './composerOperations';
import {
  createMessageOperations,
  initialMessageFields,
  type MessageFields,
  type MessageOperations,
} from './messageOperations';
import { withRefusedText } from './composer/refusedText';
import type { ListMessage } from './messages/messageRows';

export type ChatFields = MessageFields & ComposerFields;

/** The window events the chat reacts to. */
export const CHAT_EVENTS = [
  'slowmode_error',
  'message_history',
  'message_error',
  'dm_error',
  'automod_blocked',
  'timeout_active',
] as const satisfies readonly (keyof GatewayEventMap)[];
type ChatEvent = (typeof CHAT_EVENTS)[number];

export interface ChatOperations extends MessageOperations, ComposerOperations {
  /** The shell opened a channel or conversation: reply cleared, bottom followed, divider placed. */
  openConversation: (opened: OpenedConversation) => void;
  /** Applies one re-broadcast gateway frame. */
  onGatewayEvent: <K extends ChatEvent>(name: K, detail: GatewayEventMap[K]) => void;
  /** Counts `slowmodeRemaining` down by one second. */
  tickSlowmode: () => void;
  /** A click anywhere in the shell closes the message menu and the reaction picker. */
  closeOnClick: () => void;
  /** Escape closes the menus and pickers and ends the edit and the reply. */
  closeOnEscape: () => void;
  openMessageMenu: (menu: NonNullable<MessageFields['messageMenu']>) => void;
  closeMessageMenu: () => void;
  /** Opens the reaction picker at a message, or closes it when it is open there already. */
  toggleReactionPicker: (picker: NonNullable<MessageFields['reactionPicker']>) => void;
  closeReactionPicker: () => void;
  setEditText: (text: string) => void;
  cancelEdit: () => void;
  setStickToBottom: (stick: boolean) => void;
  openForward: (message: ListMessage) => void;
  closeForward: () => void;
  openPollDialog: () => void;
  closePollDialog: () => void;
  /** Hands a file to the composer as the pending attachment. */
  attachFile: (file: File) => void;
  setAttachmentSpoiler: (isSpoiler: boolean) => void;
  removeAttachment: () => void;
  clearReply: () => void;
  setEmojiPickerOpen: (open: boolean) => void;
}

export type ChatState = ChatFields & ChatOperations;
export type ChatStore = StoreApi<ChatState>;

export function initialChatFields(): ChatFields {
  return { ...initialMessageFields(), ...initialComposerFields() };
}

function unreadCount(opened: OpenedConversation): number {
  const { unreadChannels, unreadDms } = unreadStore.getState();
  return (opened.kind === 'channel' ? unreadChannels.get(opened.id) : unreadDms.get(opened.id)) ?? 0;
}

/** A chat store beside the shell's `host` store; it follows every conversation the shell opens. */
export function createChatStore(host: ChatHostStore): ChatStore {
  const store = createStore<ChatState>()((set, get) => {
    /** The shell tells the refusal's reason; the chat gives the refused text back. */
    function putBack(refusal: RefusedSend): void {
      const composerText = get().composerText;
      const next = withRefusedText(composerText, refusal);
      if (next !== composerText) set({ composerText: next });
    }

    const eventHandlers: { [K in ChatEvent]: (detail: GatewayEventMap[K]) => void } = {
      slowmode_error(detail) {
        if (detail.channelId === host.getState().selectedChannel?.id) set({ slowmodeRemaining: detail.retryAfter });
        putBack(detail);
      },
      message_error: putBack,
      dm_error: putBack,
      automod_blocked: putBack,
      timeout_active: putBack,
      message_history(detail) {
        get().onMessageHistory(detail.channelId);
      },
    };

    return {
      ...initialChatFields(),
      ...createMessageOperations({ set, get, host }),
      ...createComposerOperations({ set, get, host }),

      openConversation(opened) {
        // The divider is placed before the shell's join clears the conversation's unread count.
        if (opened.changed) {
          const count = unreadCount(opened);
          set({ dividerAnchor: count > 0 ? { key: opened.id, count } : null });
        }
        set({ replyTo: null, stickToBottom: true, ...(opened.kind === 'channel' ? { slowmodeRemaining: 0 } : {}) });
      },

      onGatewayEvent(name, detail) {
        (eventHandlers[name] as (detail: GatewayEventMap[typeof name]) => void)(detail);
      },

      tickSlowmode() {
        const remaining = get().slowmodeRemaining;
        if (remaining > 0) set({ slowmodeRemaining: remaining - 1 });
      },

      closeOnClick() {
        const { messageMenu, reactionPicker } = get();
        if (messageMenu || reactionPicker) set({ messageMenu: null, reactionPicker: null });
      },

      closeOnEscape() {
        set({ messageMenu: null, editing: null, replyTo: null, reactionPicker: null, emojiPickerOpen: false });
      },

      openMessageMenu: (messageMenu) => set({ messageMenu }),
      closeMessageMenu: () => set({ messageMenu: null }),

      toggleReactionPicker(picker) {
        const open = get().reactionPicker;
        set({ reactionPicker: open?.messageId === picker.messageId ? null : picker });
      },
      closeReactionPicker: () => set({ reactionPicker: null }),

      setEditText(text) {
        const editing = get().editing;
        if (editing) set({ editing: { ...editing, text } });
      },
      cancelEdit: () => set({ editing: null }),

      setStickToBottom: (stickToBottom) => set({ stickToBottom }),
      openForward: (forwardMessage) => set({ forwardMessage }),
      closeForward: () => set({ forwardMessage: null }),
      openPollDialog: () => set({ pollDialogOpen: true }),
      closePollDialog: () => set({ pollDialogOpen: false }),

      attachFile: (file) => set({ pendingAttachment: { file, isSpoiler: false } }),
      setAttachmentSpoiler(isSpoiler) {
        const pending = get().pendingAttachment;
        if (pending) set({ pendingAttachment: { ...pending, isSpoiler } });
      },
      removeAttachment: () => set({ pendingAttachment: null }),
      clearReply: () => set({ replyTo: null }),
      setEmojiPickerOpen: (emojiPickerOpen) => set({ emojiPickerOpen }),
    };
  });
  host.getState().onConversationOpen((opened) => store.getState().openConversation(opened));
  return store;
}
