import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { config } from './config';
import { toStoredDirectMessage } from './directMessages';
import { emitGatewayEvent, type GatewayEventMap } from './gatewayEvents';
import { withMissed } from './missedMessages';
import { parseServerFrame, type ClientFrame, type ServerFrame } from './gatewayFrames';
import type { DirectMessage, Id, Message, OutgoingAttachment, StoredDirectMessage, User } from './records';
import { sessionStore } from './sessionStore';
import { uniqueById } from './uniqueById';
import { unreadHooks as registeredUnreadHooks, type UnreadHooks } from './unreadHooks';

export const RECONNECT_DELAY_MS = 3000;
export const REJOIN_DELAY_MS = 500;
export const TYPING_EXPIRY_MS = 3000;

// WebSocket ready states, fixed by the platform.
const CONNECTING = 0;
const OPEN = 1;

/**
 * closed: no socket; connecting: socket created; open: "auth" sent, no answer yet;
 * authenticated: "auth_success" received. Only the last one sends chat frames.
 */
export type GatewayConnection = 'closed' | 'connecting' | 'open' | 'authenticated';

export interface TypingEntry {
  username: string;
  /** Local receive time of the user's latest "typing" frame, in ms. */
  time: number;
}

export interface GatewayFields {
  socket: WebSocket | null;
  authenticated: boolean;
  connection: GatewayConnection;
  /**
   * A connection was lost or could not be made and the store is trying again: true from that close until
   * the next "auth_success". The first connect after sign-in is not counted, so the app does not flash it.
   */
  reconnecting: boolean;
  /** The text channel whose live messages the client follows. */
  currentChannel: Id | null;
  /** The other user of the direct conversation the client follows. */
  currentDmWith: Id | null;
  /** Loaded messages of `currentChannel`, oldest first. */
  messages: Message[];
  /** Loaded messages of the conversation with `currentDmWith`, oldest first. */
  dmMessages: StoredDirectMessage[];
  /**
   * The connection was away so long that the backend answered the re-join with the newest history only:
   * messages before the loaded ones of the channel or conversation were missed.
   */
  olderMissed: boolean;
  typingUsers: ReadonlyMap<Id, TypingEntry>;
  onlineUsers: ReadonlyMap<Id, User>;
  /** The voice channel each user is in, as last reported. */
  voiceStates: ReadonlyMap<Id, Id | null>;
  /** The voice channel this client announced it joined. */
  myVoiceChannelId: Id | null;
}

export interface GatewayOperations {
  connect: (token: string) => void;
  /** Stops reconnecting, closes the socket and empties the store. Called at sign-out. */
  disconnect: () => void;
  joinChannel: (channelId: Id) => void;
  joinDm: (userId: Id) => void;
  setMessages: (messages: Message[]) => void;
  /**
   * Puts channel messages read further back before the held ones, each once. `more`: messages before
   * these were missed too (`olderMissed` stays).
   */
  addOlder: (older: Message[], more: boolean) => void;
  /** False when nothing was sent: no channel followed, or the connection is not authenticated. */
  sendMessage: (content: string, replyTo?: Id | null, attachment?: OutgoingAttachment | null) => boolean;
  sendPoll: (
    question: string,
    options: string[],
    allowMultiple?: boolean,
    anonymous?: boolean,
    durationHours?: number | null,
    replyTo?: Id | null,
  ) => void;
  editMessage: (messageId: Id, content: string) => void;
  deleteMessage: (messageId: Id) => void;
  sendTyping: () => void;
  /** False when nothing was sent, as `sendMessage`. */
  sendDm: (content: string, replyTo?: Id | null, attachment?: OutgoingAttachment | null) => boolean;
  broadcastVoiceJoin: (channelId: Id) => void;
  broadcastVoiceLeave: () => void;
}

export type GatewayState = GatewayFields & GatewayOperations;

export interface GatewayStoreOptions {
  gatewayUrl: string;
  /**
   * Where the signed-in user is read: own id and name for sounds, unread counting and removals; and what
   * ends the session when the backend closes the connection because it ended.
   */
  session: { getState: () => { user: User | null; endSession?: () => void } };
  /** The unread state and sounds; looked up at each call so a later registration takes effect. */
  unread?: () => UnreadHooks;
}

function initialFields(): GatewayFields {
  return {
    socket: null,
    authenticated: false,
    connection: 'closed',
    reconnecting: false,
    currentChannel: null,
    currentDmWith: null,
    messages: [],
    dmMessages: [],
    olderMissed: false,
    typingUsers: new Map(),
    onlineUsers: new Map(),
    voiceStates: new Map(),
    myVoiceChannelId: null,
  };
}

/** The followed channel and conversation as they were before a frame was applied. */
interface Followed {
  channel: Id | null;
  dm: Id | null;
}

type FrameHandler = (frame: ServerFrame, followed: Followed) => void;

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The live fields a presence record leaves out when they hold nothing. */
const CLEARABLE_LIVE_FIELDS = [
  'avatar',
  'custom_status',
  'custom_status_emoji',
  'activity',
  'active_frame_class',
  'active_name_class',
  'active_list_class',
  'active_speaking_ring_class',
] as const;

/**
 * A presence record as the online map holds it: the gateway sends a live field only when it has a value, and
 * views let an online entry's field win over the older member record, so a field left out is a cleared one.
 */
function onlineEntry(user: User): User {
  const entry = { ...user };
  for (const field of CLEARABLE_LIVE_FIELDS) entry[field] ??= null;
  return entry;
}

function hasId<T>(value: unknown): value is T & { id: Id } {
  return isObject(value) && typeof value.id === 'string';
}

function listOf<T>(value: unknown): (T & { id: Id })[] | null {
  return Array.isArray(value) ? value.filter((entry) => hasId<T>(entry)) : null;
}

/** The list with the entry of that id changed, or null when no entry has it. */
function replaced<M extends { id: Id }>(list: M[], id: unknown, change: (entry: M) => M): M[] | null {
  const index = list.findIndex((entry) => entry.id === id);
  if (index < 0) return null;
  const next = [...list];
  next[index] = change(list[index] as M);
  return next;
}

/** The WebSocket close code of a connection the backend ends for a reason of policy. */
const POLICY_CLOSE = 1008;
/** The close code of a connection whose sign-in session ended or whose token the backend refused. */
export const SESSION_ENDED_CLOSE = 4001;

export function createGatewayStore(options: GatewayStoreOptions): StoreApi<GatewayState> {
  const hooks = options.unread ?? registeredUnreadHooks;
  let reconnectTimer: ReturnType<typeof setTimeout> | undefined;
  let rejoinTimer: ReturnType<typeof setTimeout> | undefined;
  /** The reason of the last policy close told to the user; the retries after it stay quiet until one succeeds. */
  let toldRefusal: string | null = null;
  const typingTimers = new Set<ReturnType<typeof setTimeout>>();

  return createStore<GatewayState>()((set, get) => {
    const ownUser = () => options.session.getState().user;

    /** A close for a reason of policy is told once, not again with every retry that meets the same reason. */
    function tellRefusal(event: CloseEvent): void {
      if (event.code !== POLICY_CLOSE || !event.reason || event.reason === toldRefusal) return;
      toldRefusal = event.reason;
      emitGatewayEvent('connection_refused', { reason: event.reason });
    }

    function rejoin(): void {
      clearTimeout(rejoinTimer);
      rejoinTimer = undefined;
      const { currentChannel, currentDmWith } = get();
      if (currentChannel !== null) get().joinChannel(currentChannel);
      if (currentDmWith !== null) get().joinDm(currentDmWith);
    }

    /**
     * Sends a chat frame; silently refused unless the connection is authenticated. A frame sent before the
     * re-join is due joins first: the backend applies the frames in order and would refuse it otherwise.
     */
    function send(frame: ClientFrame): boolean {
      const { socket, authenticated } = get();
      if (!socket || !authenticated || socket.readyState !== OPEN) return false;
      if (frame.type === 'join_channel' || frame.type === 'join_dm') {
        // A join made since "auth_success" follows what the re-join would have restored.
        clearTimeout(rejoinTimer);
        rejoinTimer = undefined;
      } else if (rejoinTimer !== undefined) {
        rejoin();
      }
      socket.send(JSON.stringify(frame));
      return true;
    }

    /** Replaces the held channel message with that id, when there is one. */
    function patchMessage(messageId: unknown, change: (message: Message) => Message): void {
      const messages = replaced(get().messages, messageId, change);
      if (messages) set({ messages });
    }

    /** Edits and removals reach own direct messages too, so they apply to whichever list holds the id. */
    function patchAnyMessage(messageId: unknown, change: <M extends Message | StoredDirectMessage>(message: M) => M) {
      const { messages, dmMessages } = get();
      const nextMessages = replaced(messages, messageId, change);
      const nextDmMessages = replaced(dmMessages, messageId, change);
      if (nextMessages || nextDmMessages) {
        set({ messages: nextMessages ?? messages, dmMessages: nextDmMessages ?? dmMessages });
      }
    }

    function scheduleReconnect(token: string): void {
      clearTimeout(reconnectTimer);
      reconnectTimer = setTimeout(() => {
        reconnectTimer = undefined;
        get().connect(token);
      }, RECONNECT_DELAY_MS);
    }

    function onTyping(frame: ServerFrame, followed: Followed): void {
      const { userId, username, dm } = frame;
      if (typeof userId !== 'string') return;
      if (dm === true ? userId !== followed.dm : followed.channel === null) return;
      const time = Date.now();
      set({
        typingUsers: new Map(get().typingUsers).set(userId, {
          username: typeof username === 'string' ? username : '',
          time,
        }),
      });
      const timer = setTimeout(() => {
        typingTimers.delete(timer);
        const typingUsers = get().typingUsers;
        // A newer frame of the same user carries a newer time and keeps the entry.
        if (typingUsers.get(userId)?.time !== time) return;
        const next = new Map(typingUsers);
        next.delete(userId);
        set({ typingUsers: next });
      }, TYPING_EXPIRY_MS);
      typingTimers.add(timer);
    }

    function onNewMessage(frame: ServerFrame, followed: Followed): void {
      const message = frame.message;
      if (!hasId<Message>(message) || typeof message.channel_id !== 'string') return;
      const unread = hooks();
      if (followed.channel !== null && message.channel_id === followed.channel) {
        const { messages } = get();
        if (!messages.some((held) => held.id === message.id)) set({ messages: [...messages, message] });
        unread.playSound('message');
        return;
      }
      const ownName = ownUser()?.username ?? null;
      unread.addUnreadChannel(message.channel_id, message, ownName);
      if (unread.wantsNotificationSound(message.channel_id, message, ownName)) unread.playSound('notification');
    }

    function onNewDm(frame: ServerFrame, followed: Followed): void {
      if (hasId<DirectMessage>(frame.message)) {
        const message = toStoredDirectMessage(frame.message);
        const unread = hooks();
        const sentByMe = message.sender_id === ownUser()?.id;
        const inFollowed =
          followed.dm !== null && (message.sender_id === followed.dm || message.receiver_id === followed.dm);
        if (inFollowed) {
          const { dmMessages } = get();
          if (!dmMessages.some((held) => held.id === message.id)) set({ dmMessages: [...dmMessages, message] });
          if (!sentByMe) unread.playSound('dm');
        } else if (!sentByMe) {
          unread.addUnreadDm(message.sender_id, message);
          unread.playSound('dm');
        }
      }
      emitGatewayEvent('dm_received', null);
    }

    function onVoiceStateUpdate(frame: ServerFrame): void {
      const { userId, action } = frame;
      if (typeof userId !== 'string') return;
      const channelId = typeof frame.channelId === 'string' ? frame.channelId : null;
      const { myVoiceChannelId, voiceStates } = get();
      if (userId !== ownUser()?.id && myVoiceChannelId !== null) {
        if (action === 'join' && channelId === myVoiceChannelId) hooks().playSound('join');
        else if (action === 'leave' && voiceStates.get(userId) === myVoiceChannelId) hooks().playSound('leave');
      }
      set({ voiceStates: new Map(voiceStates).set(userId, channelId) });
    }

    function onRemoval(frame: ServerFrame): void {
      const own = ownUser()?.id;
      if (own === undefined || frame.memberId !== own || typeof frame.serverId !== 'string') return;
      emitGatewayEvent('removed_from_server', {
        serverId: frame.serverId,
        type: frame.type as 'member_kicked' | 'member_banned',
      });
    }

    /** Frames the store only re-broadcasts, with the whole frame as detail. */
    const forwarded = [
      'dm_error',
      'message_error',
      'friend_accepted',
      'voice_join_error',
      'slowmode_error',
      'automod_blocked',
      'timeout_active',
      'channel_created',
      'channel_deleted',
      'category_created',
      'category_updated',
      'category_deleted',
      'channels_reordered',
      'categories_reordered',
      'server_updated',
      'event_cancelled',
      // The shell reloads members on this name too; forwarding costs nothing should the backend send it.
      'member_role_updated',
    ] as const;

    const handlers: Record<string, FrameHandler> = {
      auth_success() {
        toldRefusal = null;
        set({ authenticated: true, connection: 'authenticated', reconnecting: false });
        clearTimeout(rejoinTimer);
        // A closed socket leaves the followed channel or conversation as it was; this restores the subscription.
        rejoinTimer = setTimeout(rejoin, REJOIN_DELAY_MS);
      },
      online_users_list(frame) {
        const users = listOf<User>(frame.users);
        if (!users) return;
        const next = new Map(get().onlineUsers);
        for (const user of users) if (!next.has(user.id)) next.set(user.id, onlineEntry(user));
        set({ onlineUsers: next });
      },
      user_online(frame) {
        if (hasId<User>(frame.user))
          set({ onlineUsers: new Map(get().onlineUsers).set(frame.user.id, onlineEntry(frame.user)) });
      },
      user_offline(frame) {
        const { onlineUsers } = get();
        if (typeof frame.userId !== 'string' || !onlineUsers.has(frame.userId)) return;
        const next = new Map(onlineUsers);
        next.delete(frame.userId);
        set({ onlineUsers: next });
      },
      user_updated(frame) {
        const user = frame.user;
        if (!hasId<Partial<User>>(user)) return;
        const { onlineUsers } = get();
        const held = onlineUsers.get(user.id);
        if (held) set({ onlineUsers: new Map(onlineUsers).set(user.id, { ...held, ...user }) });
        emitGatewayEvent('user_updated', user);
      },
      new_message: onNewMessage,
      message_history(frame, followed) {
        const messages = listOf<Message>(frame.messages);
        if (!messages) return;
        if (typeof frame.afterMessageId === 'string') {
          // A page of what was missed: it adds to the held list of the channel it is of, and only there.
          if (followed.channel === null || messages.some((message) => message.channel_id !== followed.channel)) return;
          const merged = withMissed(get().messages, frame.afterMessageId, messages);
          if (!merged) return;
          set({ messages: merged });
        } else {
          set({ messages: uniqueById(messages), olderMissed: frame.olderMissed === true });
        }
        emitGatewayEvent('message_history', { channelId: messages[0]?.channel_id ?? followed.channel });
      },
      message_edited(frame) {
        const edit = frame.message;
        if (!hasId<Pick<Message, 'content' | 'edited_at'>>(edit)) return;
        patchAnyMessage(edit.id, (message) => ({ ...message, content: edit.content, edited_at: edit.edited_at }));
      },
      message_deleted(frame) {
        const { messages, dmMessages } = get();
        const keep = (message: { id: Id }) => message.id !== frame.messageId;
        const nextMessages = messages.filter(keep);
        const nextDmMessages = dmMessages.filter(keep);
        if (nextMessages.length !== messages.length || nextDmMessages.length !== dmMessages.length) {
          set({ messages: nextMessages, dmMessages: nextDmMessages });
        }
      },
      reaction_update(frame) {
        if (!Array.isArray(frame.reactions)) return;
        const reactions = frame.reactions as Message['reactions'];
        patchMessage(frame.messageId, (message) => ({ ...message, reactions }));
      },
      poll_update(frame) {
        if (frame.poll === undefined) return;
        const poll = frame.poll as Message['poll'];
        patchMessage(frame.messageId, (message) => ({ ...message, poll }));
      },
      message_pinned(frame) {
        patchMessage(frame.messageId, (message) => ({ ...message, pinned: true }));
      },
      message_unpinned(frame) {
        patchMessage(frame.messageId, (message) => ({ ...message, pinned: false }));
      },
      typing: onTyping,
      mention(frame) {
        if (typeof frame.channelId !== 'string' || !hasId<Message>(frame.message)) return;
        hooks().addMention(frame.channelId, frame.message, ownUser()?.username ?? null);
      },
      dm_history(frame, followed) {
        const messages = listOf<DirectMessage>(frame.messages)?.map(toStoredDirectMessage);
        if (!messages) return;
        if (typeof frame.afterMessageId !== 'string') {
          set({ dmMessages: messages, olderMissed: frame.olderMissed === true });
          return;
        }
        const partner = followed.dm;
        const ofPartner = (message: StoredDirectMessage) =>
          message.sender_id === partner || message.receiver_id === partner;
        if (partner === null || !messages.every(ofPartner)) return;
        const merged = withMissed(get().dmMessages, frame.afterMessageId, messages);
        if (merged) set({ dmMessages: merged });
      },
      new_dm: onNewDm,
      friend_request(frame) {
        emitGatewayEvent('friend_request', frame as GatewayEventMap['friend_request']);
        hooks().playSound('notification');
      },
      voice_state_update: onVoiceStateUpdate,
      member_kicked: onRemoval,
      member_banned: onRemoval,
      server_deleted(frame) {
        if (typeof frame.serverId === 'string')
          emitGatewayEvent('removed_from_server', { serverId: frame.serverId, type: 'server_deleted' });
      },
      refresh_members(frame) {
        if (typeof frame.serverId === 'string') emitGatewayEvent('refresh_members', frame.serverId);
      },
      channel_updated(frame) {
        if (hasId<GatewayEventMap['channel_updated']>(frame.channel))
          emitGatewayEvent('channel_updated', frame.channel);
      },
    };
    for (const name of forwarded) {
      handlers[name] = (frame) => emitGatewayEvent(name, frame as never);
    }

    function receive(text: string): void {
      const frame = parseServerFrame(text);
      if (!frame || !Object.hasOwn(handlers, frame.type)) return;
      const { currentChannel, currentDmWith } = get();
      try {
        handlers[frame.type]?.(frame, { channel: currentChannel, dm: currentDmWith });
      } catch (error) {
        // One bad frame must not stop the ones behind it.
        console.error('[Store] gateway frame not applied:', frame.type, error);
      }
    }

    return {
      ...initialFields(),

      connect(token) {
        const current = get().socket;
        if (current && (current.readyState === CONNECTING || current.readyState === OPEN)) return;
        clearTimeout(reconnectTimer);
        reconnectTimer = undefined;
        let socket: WebSocket;
        try {
          socket = new WebSocket(options.gatewayUrl);
        } catch (error) {
          console.error('[Store] gateway connection failed:', error);
          set({ socket: null, authenticated: false, connection: 'closed', reconnecting: true });
          scheduleReconnect(token);
          return;
        }
        set({ socket, authenticated: false, connection: 'connecting' });
        // Events of a socket that is no longer the store's (replaced, or closed by `disconnect`) change nothing.
        socket.addEventListener('open', () => {
          if (get().socket !== socket) return;
          set({ connection: 'open' });
          socket.send(JSON.stringify({ type: 'auth', token } satisfies ClientFrame));
        });
        socket.addEventListener('message', (event: MessageEvent) => {
          if (get().socket === socket && typeof event.data === 'string') receive(event.data);
        });
        socket.addEventListener('close', (event: CloseEvent) => {
          if (get().socket !== socket) return;
          tellRefusal(event);
          clearTimeout(rejoinTimer);
          rejoinTimer = undefined;
          set({ socket: null, authenticated: false, connection: 'closed' });
          // The token will not be accepted again: trying with it every few seconds would go on for ever.
          if (event.code === SESSION_ENDED_CLOSE) {
            options.session.getState().endSession?.();
            return;
          }
          set({ reconnecting: true });
          scheduleReconnect(token);
        });
      },

      disconnect() {
        clearTimeout(reconnectTimer);
        clearTimeout(rejoinTimer);
        reconnectTimer = rejoinTimer = undefined;
        for (const timer of typingTimers) clearTimeout(timer);
        typingTimers.clear();
        const { socket } = get();
        set(initialFields());
        if (socket && (socket.readyState === CONNECTING || socket.readyState === OPEN)) socket.close();
      },

      joinChannel(channelId) {
        const { currentChannel, messages, olderMissed } = get();
        const again = channelId === currentChannel;
        // Joining the channel it holds messages of, the client asks only for those after the newest.
        const newest = again ? messages.at(-1) : undefined;
        const frame: ClientFrame = newest
          ? { type: 'join_channel', channelId, afterMessageId: newest.id }
          : { type: 'join_channel', channelId };
        if (!send(frame)) return;
        set({
          messages: again ? messages : [],
          olderMissed: again ? olderMissed : false,
          currentChannel: channelId,
          currentDmWith: null,
          typingUsers: new Map(),
        });
        hooks().clearUnreadChannel(channelId);
      },

      joinDm(userId) {
        const { currentDmWith, dmMessages, olderMissed } = get();
        const again = userId === currentDmWith;
        const newest = again ? dmMessages.at(-1) : undefined;
        const frame: ClientFrame = newest
          ? { type: 'join_dm', targetUserId: userId, afterMessageId: newest.id }
          : { type: 'join_dm', targetUserId: userId };
        if (!send(frame)) return;
        set({
          dmMessages: again ? dmMessages : [],
          olderMissed: again ? olderMissed : false,
          currentDmWith: userId,
          currentChannel: null,
          typingUsers: new Map(),
        });
        hooks().clearUnreadDm(userId);
      },

      setMessages(messages) {
        set({ messages: uniqueById(messages) });
      },

      addOlder(older, more) {
        const { messages } = get();
        const held = new Set(messages.map((message) => message.id));
        set({
          messages: [...uniqueById(older.filter((message) => !held.has(message.id))), ...messages],
          olderMissed: more,
        });
      },

      sendMessage(content, replyTo = null, attachment = null) {
        if (get().currentChannel === null) return false;
        const frame: ClientFrame = { type: 'send_message', content, replyTo, attachment };
        if (!send(frame)) return false;
        console.log('[Store] sendMessage payload:', frame);
        return true;
      },

      sendPoll(question, options, allowMultiple = false, anonymous = false, durationHours = null, replyTo = null) {
        if (get().currentChannel === null) return;
        send({ type: 'create_poll', question, options, allowMultiple, anonymous, durationHours, replyTo });
      },

      editMessage(messageId, content) {
        send({ type: 'edit_message', messageId, content });
      },

      deleteMessage(messageId) {
        send({ type: 'delete_message', messageId });
      },

      sendTyping() {
        // Never sent while a conversation is followed: the backend relates typing to a channel.
        if (get().currentChannel === null) return;
        send({ type: 'typing' });
      },

      sendDm(content, replyTo = null, attachment = null) {
        if (get().currentDmWith === null) return false;
        return send({ type: 'send_dm', content, replyTo, attachment });
      },

      broadcastVoiceJoin(channelId) {
        if (channelId === get().myVoiceChannelId) return;
        if (!send({ type: 'voice_join', channelId })) return;
        set({ myVoiceChannelId: channelId });
        hooks().playSound('join');
      },

      broadcastVoiceLeave() {
        if (!send({ type: 'voice_leave' })) return;
        set({ myVoiceChannelId: null });
        hooks().playSound('leave');
      },
    };
  });
}

export const gatewayStore = createGatewayStore({ gatewayUrl: config.gatewayUrl, session: sessionStore });

// Sign-out closes the gateway for good, so no connection of the old session stays open or comes back.
sessionStore.getState().onSignOut(() => gatewayStore.getState().disconnect());

export function useGatewayStore<T>(selector: (state: GatewayState) => T): T {
  return useStore(gatewayStore, selector);
}
