// The middle of the shell: the open channel or conversation with its list, typing line, composer,
// menus and dialogs, or the placeholder. Reads the shell's selection through the host face and keeps
// its own state in the chat store; each part subscribes only to the fields it shows.
import { Suspense, useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { useStore } from 'zustand';
import { canWrite, isOwner as ownsServer, memberPermissionBits, messageAuthorId } from '../core/access';
import { config } from '../core/config';
import { lazyView } from '../core/lazyView';
import { useGatewayStore } from '../core/gatewayStore';
import type { Id, Member, User } from '../core/records';
import { useSessionStore } from '../core/sessionStore';
import { Avatar } from '../shell/Avatar';
import { copyText } from '../shell/inviteLink';
import type { ChatHostStore } from './chatHost';
import type { ChatStore } from './chatStore';
import { Composer } from './composer/Composer';
import type { ContentContext } from './content';
import { ForwardDialog } from './messages/ForwardDialog';
import { MessageContextMenu, type MessageMenuActions } from './messages/MessageContextMenu';
import { MessageList } from './messages/MessageList';
import type { ListMessage } from './messages/messageRows';
import type { MessageActions, RowContext } from './messages/rowContext';
import { TypingLine } from './messages/TypingLine';
import { acceptedNsfwChannels, acceptNsfwChannel } from './nsfwAccepted';
import { NsfwGate } from './NsfwGate';
import './chat.css';

// Opened seldom, so it comes with its first opening and the initial script does not carry it.
const CreatePollDialog = lazyView(() => import('./messages/CreatePollDialog'), 'CreatePollDialog');

interface Stores {
  host: ChatHostStore;
  chat: ChatStore;
}

const NO_MESSAGES: readonly ListMessage[] = [];

// The reaction picker, with its emoji sets, comes with its first opening, out of the initial script.
const EmojiPicker = lazyView(() => import('../shell/EmojiPicker'), 'EmojiPicker');

/** The row actions: each calls the chat or the shell, so the object lives as long as their stores. */
function rowActions({ host, chat }: Stores): MessageActions {
  const ops = () => chat.getState();
  return {
    openProfile: (userId) => host.getState().openProfile(userId),
    openMenu(event, message) {
      event.preventDefault();
      const { clientX: x, clientY: y } = event;
      ops().openMessageMenu({ x, y, subject: message });
    },
    openReactionPicker(event: MouseEvent, message) {
      const { left, top, right, bottom } = event.currentTarget.getBoundingClientRect();
      ops().toggleReactionPicker({ messageId: message.id, anchor: { left, top, right, bottom } });
    },
    reply: (message) => ops().startReply(message),
    startEdit: (message) => ops().startEdit(message),
    setEditText: (text) => ops().setEditText(text),
    saveEdit: () => ops().saveEdit(),
    cancelEdit: () => ops().cancelEdit(),
    remove: (message) => void ops().deleteMessage(message),
    react: (message, emoji) => void ops().toggleReaction(message, emoji),
    vote: (message, pollId, optionId) => ops().vote(message, pollId, optionId),
    closePoll: (message, pollId) => void ops().closePoll(message, pollId),
    jumpToReply: (messageId) => void ops().jumpToReply(messageId),
  };
}

function menuActions({ host, chat }: Stores, message: ListMessage): MessageMenuActions {
  const ops = () => chat.getState();
  return {
    reply: () => ops().startReply(message),
    edit: () => ops().startEdit(message),
    setPinned: (pinned) => void ops().setPinned(message, pinned),
    remove: () => void ops().deleteMessage(message),
    forward: () => ops().openForward(message),
    react: (emoji) => void ops().toggleReaction(message, emoji),
    copy: () => void copyText(message.content),
    bookmark: () => void ops().bookmarkMessage(message),
    profile: () => {
      const id = messageAuthorId(message);
      if (id) host.getState().openProfile(id);
    },
    report: () => void ops().reportMessage(message),
    copyLink: () => void copyText(ops().messageLink(message)),
  };
}

/** The list's shared row context, rebuilt only when what the rows show changes. */
function useRowContext(stores: Stores): RowContext {
  const { host } = stores;
  const currentUser = useSessionStore((state) => state.user);
  const users = useStore(host, (state) => state.users);
  const selectedServer = useStore(host, (state) => state.selectedServer);
  const selectedChannel = useStore(host, (state) => state.selectedChannel);
  const serverEmojis = useStore(host, (state) => state.serverEmojis);
  const stickers = useStore(host, (state) => state.availableStickers);
  const roles = useStore(host, (state) => state.roles);
  const channels = useStore(host, (state) => state.channels);
  const actions = useMemo(() => rowActions(stores), [stores]);
  const members = useMemo(() => new Map<Id, User | Member>(users.map((user) => [user.id, user])), [users]);
  const content = useMemo<ContentContext>(
    () => ({
      serverEmojis,
      serverStickers: stickers,
      currentUsername: currentUser?.username ?? '',
      roles,
      channels,
      onChannelClick: (channel) => host.getState().selectChannel(channel),
    }),
    [serverEmojis, stickers, currentUser, roles, channels, host],
  );
  const isOwner = ownsServer(selectedServer, currentUser);
  const inChannel = selectedChannel !== null;
  return useMemo(
    () => ({ currentUser, members, isOwner, inChannel, serverEmojis, content, actions }),
    [currentUser, members, isOwner, inChannel, serverEmojis, content, actions],
  );
}

/** The composer with the chat's state; the chat store runs the send steps. */
function ChatComposer({ stores, isOwner }: { stores: Stores; isOwner: boolean }) {
  const { host, chat } = stores;
  const user = useSessionStore((state) => state.user);
  const text = useStore(chat, (state) => state.composerText);
  const pendingAttachment = useStore(chat, (state) => state.pendingAttachment);
  const replyTo = useStore(chat, (state) => state.replyTo);
  const uploading = useStore(chat, (state) => state.uploading);
  const uploadProgress = useStore(chat, (state) => state.uploadProgress);
  const slowmodeRemaining = useStore(chat, (state) => state.slowmodeRemaining);
  const emojiPickerOpen = useStore(chat, (state) => state.emojiPickerOpen);
  const focusRequest = useStore(chat, (state) => state.composerFocusRequest);
  const selectedServer = useStore(host, (state) => state.selectedServer);
  const selectedChannel = useStore(host, (state) => state.selectedChannel);
  const selectedDm = useStore(host, (state) => state.selectedDm);
  const users = useStore(host, (state) => state.users);
  const roles = useStore(host, (state) => state.roles);
  const stickers = useStore(host, (state) => state.availableStickers);
  const inputRef = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    if (focusRequest > 0) inputRef.current?.focus();
  }, [focusRequest]);

  const ops = () => chat.getState();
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
      serverId={selectedServer?.id ?? null}
      stickers={stickers}
      gifService={config.gifService}
      emojiPickerOpen={emojiPickerOpen}
      inputRef={inputRef}
      onTextChange={(next) => ops().setComposerText(next)}
      onPickFile={(file) => ops().attachFile(file)}
      onToggleSpoiler={(isSpoiler) => ops().setAttachmentSpoiler(isSpoiler)}
      onRemoveAttachment={() => ops().removeAttachment()}
      onClearReply={() => ops().clearReply()}
      onSend={() => void ops().send()}
      onOpenPoll={() => ops().openPollDialog()}
      onSendPicked={(content) => ops().sendPicked(content)}
      onEmojiPickerOpenChange={(open) => ops().setEmojiPickerOpen(open)}
    />
  );
}

/** The open channel or conversation: header, list with the adult-content gate, typing line, composer, dialogs. */
function Conversation({ stores }: { stores: Stores }) {
  const { host, chat } = stores;
  const selectedChannel = useStore(host, (state) => state.selectedChannel);
  const selectedDm = useStore(host, (state) => state.selectedDm);
  const selectedServer = useStore(host, (state) => state.selectedServer);
  const channels = useStore(host, (state) => state.channels);
  const recentDms = useStore(host, (state) => state.recentDms);
  const dividerAnchor = useStore(chat, (state) => state.dividerAnchor);
  const highlightedMessage = useStore(chat, (state) => state.highlightedMessage);
  const stickToBottom = useStore(chat, (state) => state.stickToBottom);
  const editing = useStore(chat, (state) => state.editing);
  const messageMenu = useStore(chat, (state) => state.messageMenu);
  const forwardMessage = useStore(chat, (state) => state.forwardMessage);
  const pollDialogOpen = useStore(chat, (state) => state.pollDialogOpen);
  const reactionPicker = useStore(chat, (state) => state.reactionPicker);
  const channelMessages = useGatewayStore((state) => state.messages);
  const dmMessages = useGatewayStore((state) => state.dmMessages);
  const typingUsers = useGatewayStore((state) => state.typingUsers);
  const followedChannel = useGatewayStore((state) => state.currentChannel);
  const followedDm = useGatewayStore((state) => state.currentDmWith);
  const olderMissed = useGatewayStore((state) => state.olderMissed);
  const context = useRowContext(stores);
  const [accepted, setAccepted] = useState(() => acceptedNsfwChannels());
  const onStickChange = useMemo(() => (stick: boolean) => chat.getState().setStickToBottom(stick), [chat]);
  const closeReactionPicker = useMemo(() => () => chat.getState().closeReactionPicker(), [chat]);
  const loadOlder = useMemo(() => () => void chat.getState().loadOlder(), [chat]);

  const conversationId = selectedChannel?.id ?? selectedDm?.id ?? '';
  // Until the gateway follows the selection (a join waiting for authentication), the held messages are
  // another conversation's and are not shown under this header.
  const messages: readonly ListMessage[] =
    selectedChannel && followedChannel === selectedChannel.id
      ? channelMessages
      : !selectedChannel && selectedDm && followedDm === selectedDm.id
        ? dmMessages
        : NO_MESSAGES;
  const gated = selectedChannel?.is_nsfw === true && !accepted.includes(selectedChannel.id);
  const reactingTo = reactionPicker ? messages.find((message) => message.id === reactionPicker.messageId) : undefined;

  return (
    <main className="chat-area">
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
          onReachTop={selectedChannel && olderMissed ? loadOlder : undefined}
        />
        {gated && selectedChannel ? (
          <NsfwGate
            onBack={() => host.getState().clearSelectedChannel()}
            onAccept={() => {
              acceptNsfwChannel(selectedChannel.id);
              setAccepted(acceptedNsfwChannels());
            }}
          />
        ) : null}
      </div>
      <TypingLine typingUsers={typingUsers} />
      <ChatComposer stores={stores} isOwner={context.isOwner} />
      {messageMenu ? (
        <MessageContextMenu
          x={messageMenu.x}
          y={messageMenu.y}
          message={messageMenu.subject}
          currentUser={context.currentUser}
          isOwner={context.isOwner}
          inChannel={context.inChannel}
          actions={menuActions(stores, messageMenu.subject)}
          onClose={() => chat.getState().closeMessageMenu()}
        />
      ) : null}
      {reactionPicker && reactingTo ? (
        <div
          className="reaction-picker"
          // Tabs and emojis inside the picker are not the click elsewhere that closes it.
          onClick={(event) => event.stopPropagation()}
        >
          <Suspense fallback={null}>
            <EmojiPicker
              anchor={reactionPicker.anchor}
              // The button that opened it stays in view: the picker ends at its right edge.
              align="end"
              gap={4}
              onPick={(emoji) => {
                closeReactionPicker();
                void chat.getState().toggleReaction(reactingTo, emoji);
              }}
              onClose={closeReactionPicker}
            />
          </Suspense>
        </div>
      ) : null}
      {forwardMessage ? (
        <ForwardDialog
          serverName={selectedServer?.name ?? null}
          channels={channels}
          recentDms={recentDms}
          onChooseChannel={(channel) => chat.getState().forwardTo({ kind: 'channel', channel })}
          onChooseDm={(partner) => chat.getState().forwardTo({ kind: 'dm', partner })}
          onClose={() => chat.getState().closeForward()}
        />
      ) : null}
      {pollDialogOpen ? (
        <Suspense fallback={null}>
          <CreatePollDialog
            onCreate={(poll) => chat.getState().createPoll(poll)}
            onClose={() => chat.getState().closePollDialog()}
          />
        </Suspense>
      ) : null}
    </main>
  );
}

/** The middle of the shell: the open channel or conversation, or the placeholder. */
export function ChatArea({ host, chat }: Stores) {
  const stores = useMemo(() => ({ host, chat }), [host, chat]);
  const open = useStore(host, (state) => state.selectedChannel !== null || state.selectedDm !== null);
  if (!open) {
    return (
      <main className="chat-area chat-placeholder">
        <div className="chat-placeholder-logo">KESTRUN</div>
        <p>Wähle einen Kanal oder starte eine Unterhaltung</p>
        <button type="button" className="button-secondary" onClick={() => host.getState().openQuickSwitcher()}>
          🔍 Suchen (Ctrl+K)
        </button>
      </main>
    );
  }
  return <Conversation stores={stores} />;
}
