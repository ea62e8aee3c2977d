import { useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import type { StoreApi } from 'zustand';
import { useStore } from 'zustand';
import { Composer } from '../chat/composer/Composer';
import type { ContentContext } from '../chat/content';
import { EmojiPicker } from '../chat/EmojiPicker';
import { CreatePollDialog } from '../chat/messages/CreatePollDialog';
import { ForwardDialog } from '../chat/messages/ForwardDialog';
import { MessageContextMenu, type MessageMenuActions } from '../chat/messages/MessageContextMenu';
import { MessageList } from '../chat/messages/MessageList';
import type { ListMessage } from '../chat/messages/messageRows';
import { MENU_ROOM_PX, opensUpwards, PICKER_ROOM_PX } from '../chat/messages/menuPlacement';
import type { MessageActions, RowContext } from '../chat/messages/rowContext';
import { TypingLine } from '../chat/messages/TypingLine';
import { canWrite, isOwner as ownsServer, memberPermissionBits, messageAuthorId } from '../core/access';
import { useGatewayStore } from '../core/gatewayStore';
import type { Id, Member, User } from '../core/records';
import { useSessionStore } from '../core/sessionStore';
import { Avatar } from './Avatar';
import { copyText } from './inviteLink';
import { acceptedNsfwChannels, acceptNsfwChannel } from './nsfwAccepted';
import { NsfwGate } from './NsfwGate';
import type { ShellState } from './shellStore';

const NO_MESSAGES: readonly ListMessage[] = [];

/** The row actions: each calls the shell, so the object lives as long as the shell's store. */
function rowActions(store: StoreApi<ShellState>): MessageActions {
  const shell = () => store.getState();
  return {
    openProfile: (userId) => shell().set({ profileUserId: userId }),
    openMenu(event, message) {
      event.preventDefault();
      const { clientX: x, clientY: y } = event;
      shell().set({
        messageMenu: { x, y, subject: message, flipY: opensUpwards(y, window.innerHeight, MENU_ROOM_PX) },
      });
    },
    openReactionPicker(event: MouseEvent, message) {
      const open = shell().reactionPicker;
      if (open?.messageId === message.id) return shell().set({ reactionPicker: null });
      const { clientX: x, clientY: y } = event;
      shell().set({
        reactionPicker: { messageId: message.id, x, y, flipY: opensUpwards(y, window.innerHeight, PICKER_ROOM_PX) },
      });
    },
    reply: (message) => shell().startReply(message),
    startEdit: (message) => shell().startEdit(message),
    setEditText(text) {
      const editing = shell().editing;
      if (editing) shell().set({ editing: { ...editing, text } });
    },
    saveEdit: () => shell().saveEdit(),
    cancelEdit: () => shell().set({ editing: null }),
    remove: (message) => void shell().deleteMessage(message),
    react: (message, emoji) => void shell().toggleReaction(message, emoji),
    vote: (message, pollId, optionId) => shell().vote(message, pollId, optionId),
    closePoll: (message, pollId) => void shell().closePoll(message, pollId),
    jumpToReply: (messageId) => void shell().jumpToReply(messageId),
  };
}

function menuActions(store: StoreApi<ShellState>, message: ListMessage): MessageMenuActions {
  const shell = () => store.getState();
  return {
    reply: () => shell().startReply(message),
    edit: () => shell().startEdit(message),
    setPinned: (pinned) => void shell().setPinned(message, pinned),
    remove: () => void shell().deleteMessage(message),
    forward: () => shell().set({ forwardMessage: message }),
    react: (emoji) => void shell().toggleReaction(message, emoji),
    copy: () => void copyText(message.content),
    bookmark: () => void shell().bookmarkMessage(message),
    profile: () => {
      const id = messageAuthorId(message);
      if (id) shell().set({ profileUserId: id });
    },
    report: () => void shell().reportMessage(message),
    copyLink: () => void copyText(shell().messageLink(message)),
  };
}

/** The list's shared row context, rebuilt only when what the rows show changes. */
function useRowContext(store: StoreApi<ShellState>): RowContext {
  const currentUser = useSessionStore((state) => state.user);
  const users = useStore(store, (state) => state.users);
  const selectedServer = useStore(store, (state) => state.selectedServer);
  const selectedChannel = useStore(store, (state) => state.selectedChannel);
  const serverEmojis = useStore(store, (state) => state.serverEmojis);
  const stickers = useStore(store, (state) => state.availableStickers);
  const roles = useStore(store, (state) => state.roles);
  const channels = useStore(store, (state) => state.channels);
  const actions = useMemo(() => rowActions(store), [store]);
  const members = useMemo(() => new Map<Id, User | Member>(users.map((user) => [user.id, user])), [users]);
  const content = useMemo<ContentContext>(
    () => ({
      serverEmojis,
      serverStickers: stickers,
      currentUsername: currentUser?.username ?? '',
      roles,
      channels,
      onChannelClick: (channel) => store.getState().selectChannel(channel),
    }),
    [serverEmojis, stickers, currentUser, roles, channels, store],
  );
  const isOwner = ownsServer(selectedServer, currentUser);
  const inChannel = selectedChannel !== null;
  return useMemo(
    () => ({ currentUser, members, isOwner, inChannel, serverEmojis, content, actions }),
    [currentUser, members, isOwner, inChannel, serverEmojis, content, actions],
  );
}

/** The composer with the shell's state; the shell runs the send steps. */
function ShellComposer({ store, isOwner }: { store: StoreApi<ShellState>; isOwner: boolean }) {
  const user = useSessionStore((state) => state.user);
  const text = useStore(store, (state) => state.composerText);
  const pendingAttachment = useStore(store, (state) => state.pendingAttachment);
  const replyTo = useStore(store, (state) => state.replyTo);
  const uploading = useStore(store, (state) => state.uploading);
  const uploadProgress = useStore(store, (state) => state.uploadProgress);
  const slowmodeRemaining = useStore(store, (state) => state.slowmodeRemaining);
  const emojiPickerOpen = useStore(store, (state) => state.emojiPickerOpen);
  const focusRequest = useStore(store, (state) => state.composerFocusRequest);
  const selectedServer = useStore(store, (state) => state.selectedServer);
  const selectedChannel = useStore(store, (state) => state.selectedChannel);
  const selectedDm = useStore(store, (state) => state.selectedDm);
  const users = useStore(store, (state) => state.users);
  const roles = useStore(store, (state) => state.roles);
  const inputRef = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    if (focusRequest > 0) inputRef.current?.focus();
  }, [focusRequest]);

  const shell = () => store.getState();
  const writable = canWrite(selectedChannel, isOwner, memberPermissionBits(selectedServer, users as Member[], user));
  return (
    <Composer
      text={text}
      pendingAttachment={pendingAttachment}
      replyTarget={replyTo}
      uploading={uploading}
      uploadProgress={uploadProgress}
      slowmodeRemaining={slowmodeRemaining}
      canWrite={writable}
      target={
        selectedChannel
          ? { kind: 'channel', name: selectedChannel.name }
          : { kind: 'dm', username: selectedDm?.username ?? '' }
      }
      users={users}
      roles={roles}
      isOwner={isOwner}
      // The sticker picker is not part of the client yet; its button would do nothing.
      stickersAvailable={false}
      emojiPickerOpen={emojiPickerOpen}
      inputRef={inputRef}
      onTextChange={(next) => shell().setComposerText(next)}
      onPickFile={(file) => shell().set({ pendingAttachment: { file, isSpoiler: false } })}
      onToggleSpoiler={(isSpoiler) => {
        const pending = shell().pendingAttachment;
        if (pending) shell().set({ pendingAttachment: { ...pending, isSpoiler } });
      }}
      onRemoveAttachment={() => shell().set({ pendingAttachment: null })}
      onClearReply={() => shell().set({ replyTo: null })}
      onSend={() => void shell().send()}
      onOpenPoll={() => shell().set({ pollDialogOpen: true })}
      onOpenStickers={() => undefined}
      onEmojiPickerOpenChange={(open) => shell().set({ emojiPickerOpen: open })}
    />
  );
}

/** The open channel or conversation: header, list with the adult-content gate, typing line, composer, dialogs. */
function Conversation({ store }: { store: StoreApi<ShellState> }) {
  const selectedChannel = useStore(store, (state) => state.selectedChannel);
  const selectedDm = useStore(store, (state) => state.selectedDm);
  const selectedServer = useStore(store, (state) => state.selectedServer);
  const dividerAnchor = useStore(store, (state) => state.dividerAnchor);
  const highlightedMessage = useStore(store, (state) => state.highlightedMessage);
  const stickToBottom = useStore(store, (state) => state.stickToBottom);
  const editing = useStore(store, (state) => state.editing);
  const messageMenu = useStore(store, (state) => state.messageMenu);
  const forwardMessage = useStore(store, (state) => state.forwardMessage);
  const pollDialogOpen = useStore(store, (state) => state.pollDialogOpen);
  const channels = useStore(store, (state) => state.channels);
  const recentDms = useStore(store, (state) => state.recentDms);
  const reactionPicker = useStore(store, (state) => state.reactionPicker);
  const channelMessages = useGatewayStore((state) => state.messages);
  const dmMessages = useGatewayStore((state) => state.dmMessages);
  const typingUsers = useGatewayStore((state) => state.typingUsers);
  const context = useRowContext(store);
  const [accepted, setAccepted] = useState(() => acceptedNsfwChannels());
  const onStickChange = useMemo(() => (stick: boolean) => store.getState().set({ stickToBottom: stick }), [store]);
  const closeReactionPicker = useMemo(() => () => store.getState().set({ reactionPicker: null }), [store]);

  const conversationId = selectedChannel?.id ?? selectedDm?.id ?? '';
  const messages: readonly ListMessage[] = selectedChannel ? channelMessages : selectedDm ? dmMessages : NO_MESSAGES;
  const gated = selectedChannel?.is_nsfw === true && !accepted.includes(selectedChannel.id);
  const reactingTo = reactionPicker ? messages.find((message) => message.id === reactionPicker.messageId) : undefined;

  return (
    <section className="chat-area">
      <header className="chat-header">
        {selectedChannel ? (
          <>
            <span className="chat-header-hash">#</span>
            <span className="chat-header-name">{selectedChannel.name}</span>
            {selectedChannel.topic ? <span className="chat-header-topic">{selectedChannel.topic}</span> : null}
          </>
        ) : selectedDm ? (
          <>
            <Avatar src={selectedDm.avatar} name={selectedDm.username} size={24} />
            <span className="chat-header-name">{selectedDm.username}</span>
          </>
        ) : null}
      </header>
      <div className="message-list-frame">
        <MessageList
          messages={messages}
          conversation={
            selectedChannel
              ? { kind: 'channel', name: selectedChannel.name }
              : { kind: 'dm', name: selectedDm?.username ?? '' }
          }
          conversationKey={`${selectedChannel ? 'channel' : 'dm'}:${conversationId}`}
          unreadCount={dividerAnchor?.key === conversationId ? dividerAnchor.count : null}
          highlightedMessage={highlightedMessage}
          stickToBottom={stickToBottom}
          onStickChange={onStickChange}
          editing={editing}
          context={context}
          className={gated ? 'nsfw-blurred' : ''}
        />
        {gated && selectedChannel ? (
          <NsfwGate
            onBack={() => store.getState().clearSelectedChannel()}
            onAccept={() => {
              acceptNsfwChannel(selectedChannel.id);
              setAccepted(acceptedNsfwChannels());
            }}
          />
        ) : null}
      </div>
      <TypingLine typingUsers={typingUsers} />
      <ShellComposer store={store} isOwner={context.isOwner} />
      {messageMenu ? (
        <MessageContextMenu
          x={messageMenu.x}
          y={messageMenu.y}
          flipY={messageMenu.flipY}
          message={messageMenu.subject}
          currentUser={context.currentUser}
          isOwner={context.isOwner}
          inChannel={context.inChannel}
          actions={menuActions(store, messageMenu.subject)}
          onClose={() => store.getState().set({ messageMenu: null })}
        />
      ) : null}
      {reactionPicker && reactingTo ? (
        <div
          className="reaction-picker"
          style={
            reactionPicker.flipY
              ? { left: reactionPicker.x, bottom: window.innerHeight - reactionPicker.y }
              : { left: reactionPicker.x, top: reactionPicker.y }
          }
          // Tabs and emojis inside the picker are not the click elsewhere that closes it.
          onClick={(event) => event.stopPropagation()}
        >
          <EmojiPicker
            openUpwards={reactionPicker.flipY}
            onPick={(emoji) => {
              closeReactionPicker();
              void store.getState().toggleReaction(reactingTo, emoji);
            }}
            onClose={closeReactionPicker}
          />
        </div>
      ) : null}
      {forwardMessage ? (
        <ForwardDialog
          serverName={selectedServer?.name ?? null}
          channels={channels}
          recentDms={recentDms}
          onChooseChannel={(channel) => store.getState().forwardTo({ kind: 'channel', channel })}
          onChooseDm={(partner) => store.getState().forwardTo({ kind: 'dm', partner })}
          onClose={() => store.getState().set({ forwardMessage: null })}
        />
      ) : null}
      {pollDialogOpen ? (
        <CreatePollDialog
          onCreate={(poll) => store.getState().createPoll(poll)}
          onClose={() => store.getState().set({ pollDialogOpen: false })}
        />
      ) : null}
    </section>
  );
}

/** The middle of the shell: the open channel or conversation, or the placeholder. */
export function ChatArea({ store }: { store: StoreApi<ShellState> }) {
  const open = useStore(store, (state) => state.selectedChannel !== null || state.selectedDm !== null);
  if (!open) {
    return (
      <section className="chat-area chat-placeholder">
        <div className="chat-placeholder-logo">KESTRUN</div>
        <p>Wähle einen Kanal oder starte eine Unterhaltung</p>
        <button
          type="button"
          className="button-secondary"
          onClick={() => store.getState().set({ quickSwitcherOpen: true })}
        >
          🔍 Suchen (Ctrl+K)
        </button>
      </section>
    );
  }
  return <Conversation store={store} />;
}
