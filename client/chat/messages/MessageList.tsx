// The history of the open channel or conversation: it follows the newest message while the reader is at
// the bottom, draws only a window of the newest rows that grows as the reader scrolls up, and brings a
// jumped-to message into view.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Id } from '../../core/records';
import { EmptyHistory, type Conversation } from './EmptyHistory';
import { layoutRows, type ListMessage } from './messageRows';
import { MessageRow } from './MessageRow';
import { NewMessageAnnouncer } from './NewMessageAnnouncer';
import type { RowContext } from './rowContext';
import { WINDOW_PAGE, windowStart } from './rowWindow';
import './messages.css';

/** The list follows the bottom while the reader is closer to it than this. */
export const STICK_DISTANCE_PX = 100;
/** The window grows once the reader is this close to its top. */
export const GROW_DISTANCE_PX = 300;
/** After opening a conversation the list scrolls to its end again at these delays, while it follows. */
export const RESCROLL_DELAYS_MS = [50, 150, 300, 600, 1000];
const JUMP_SCROLL_DELAY_MS = 100;
/** How long a smooth scroll to the end may take before scroll positions count as the reader's again. */
const SMOOTH_SCROLL_MS = 1000;

interface MessageListProps {
  messages: readonly ListMessage[];
  conversation: Conversation;
  /** Changes whenever another channel or conversation opens. */
  conversationKey: string;
  /** The divider anchor's count when it belongs to this conversation, else null. */
  unreadCount: number | null;
  highlightedMessage: Id | null;
  stickToBottom: boolean;
  onStickChange: (stick: boolean) => void;
  editing: { id: Id; text: string } | null;
  context: RowContext;
  /** Extra classes of the scrolling box (the adult-content blur). */
  className?: string;
  /** Called when the reader scrolls to the top of everything held, for the messages before it. */
  onReachTop?: () => void;
}

function scrollToEnd(list: HTMLElement, smooth = false): void {
  if (smooth && typeof list.scrollTo === 'function') list.scrollTo({ top: list.scrollHeight, behavior: 'smooth' });
  else list.scrollTop = list.scrollHeight;
}

export function MessageList(props: MessageListProps) {
  const { messages, conversation, conversationKey, unreadCount, highlightedMessage, stickToBottom } = props;
  const { onStickChange, editing, context, className = '', onReachTop } = props;
  const listRef = useRef<HTMLDivElement>(null);
  const contentRef = useRef<HTMLDivElement>(null);
  const stickRef = useRef(stickToBottom);
  const shownKey = useRef(conversationKey);
  const smoothUntil = useRef(0);
  /** Where the list last put its scroll position at the end; a reader who moved above it has left the end. */
  const endTop = useRef<number | null>(null);
  /** Distance from the end to keep while rows are added above, so the view does not move. */
  const keepFromEnd = useRef<number | null>(null);
  const [hovered, setHovered] = useState<Id | null>(null);
  const [anchorId, setAnchorId] = useState<Id | null>(null);

  const rows = useMemo(() => layoutRows(messages, unreadCount, new Date()), [messages, unreadCount]);
  const start = windowStart(rows, anchorId, stickToBottom, highlightedMessage);
  const startId = rows[start]?.message.id ?? null;
  // The first drawn row is remembered, so rows arriving at the bottom never shift the window's top.
  if (startId !== anchorId) setAnchorId(startId);

  useLayoutEffect(() => {
    stickRef.current = stickToBottom;
  }, [stickToBottom]);

  /**
   * Keeps the end in view while the list follows it. A reader who scrolled up since the list last stood at the
   * end wins, even when the scroll event has not arrived yet: a pending re-scroll must not pull them back.
   */
  const followEnd = useCallback(
    (list: HTMLElement) => {
      if (!stickRef.current) return;
      const movedUp = endTop.current !== null && list.scrollTop < endTop.current - 1;
      if (movedUp && list.scrollHeight - list.scrollTop - list.clientHeight >= STICK_DISTANCE_PX) {
        stickRef.current = false;
        onStickChange(false);
        return;
      }
      scrollToEnd(list);
      endTop.current = list.scrollTop;
    },
    [onStickChange],
  );

  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const opened = shownKey.current !== conversationKey;
    shownKey.current = conversationKey;
    if (opened) {
      stickRef.current = true;
      endTop.current = null;
      onStickChange(true);
    }
    followEnd(list);
    if (!opened) return;
    const timers = RESCROLL_DELAYS_MS.map((delay) => setTimeout(() => followEnd(list), delay));
    // A further change cancels the pending re-scrolls.
    return () => timers.forEach(clearTimeout);
  }, [messages, conversationKey, onStickChange, followEnd]);

  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list || keepFromEnd.current === null) return;
    list.scrollTop = list.scrollHeight - keepFromEnd.current;
    keepFromEnd.current = null;
  }, [start]);

  useEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const follow = () => followEnd(list);
    // Pictures and videos change the height when they finish loading; "load" does not bubble, so capture it.
    list.addEventListener('load', follow, true);
    list.addEventListener('loadeddata', follow, true);
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(follow);
    observer?.observe(list);
    if (contentRef.current) observer?.observe(contentRef.current);
    return () => {
      list.removeEventListener('load', follow, true);
      list.removeEventListener('loadeddata', follow, true);
      observer?.disconnect();
    };
  }, [followEnd]);

  useEffect(() => {
    if (highlightedMessage === null) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        document.getElementById(`msg-${highlightedMessage}`)?.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
      }, JUMP_SCROLL_DELAY_MS);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [highlightedMessage]);

  function onScroll() {
    const list = listRef.current;
    if (!list) return;
    const stick = list.scrollHeight - list.scrollTop - list.clientHeight < STICK_DISTANCE_PX;
    // During the button's smooth scroll the positions on the way down do not mean the reader left the end.
    const settling = !stick && Date.now() < smoothUntil.current;
    if (stick !== stickRef.current && !settling) {
      stickRef.current = stick;
      onStickChange(stick);
    }
    if (list.scrollTop < GROW_DISTANCE_PX && start > 0 && keepFromEnd.current === null) {
      keepFromEnd.current = list.scrollHeight - list.scrollTop;
      setAnchorId(rows[Math.max(0, start - WINDOW_PAGE)]?.message.id ?? null);
    } else if (list.scrollTop < GROW_DISTANCE_PX && start === 0) {
      onReachTop?.();
    }
  }

  function jumpToEnd() {
    const list = listRef.current;
    if (!list) return;
    smoothUntil.current = Date.now() + SMOOTH_SCROLL_MS;
    stickRef.current = true;
    endTop.current = null;
    onStickChange(true);
    scrollToEnd(list, true);
  }

  const onHover = useCallback((id: Id | null) => setHovered(id), []);

  return (
    <>
      <div ref={listRef} className={`message-list ${className}`.trim()} aria-label="Nachrichten" onScroll={onScroll}>
        <div ref={contentRef} className="message-list-content">
          {messages.length === 0 ? <EmptyHistory conversation={conversation} /> : null}
          {rows.slice(start).map((row, index) => (
            <MessageRow
              key={row.key}
              message={row.message}
              // The first drawn row names its day even inside a group, so the top of the window is dated.
              dayLabel={index === 0 ? row.day : row.dayLabel}
              grouped={row.grouped}
              dividerBefore={row.dividerBefore}
              highlighted={row.message.id === highlightedMessage}
              hovered={row.message.id === hovered}
              editText={editing?.id === row.message.id ? editing.text : null}
              context={context}
              onHover={onHover}
            />
          ))}
        </div>
      </div>
      <NewMessageAnnouncer messages={messages} conversationKey={conversationKey} currentUser={context.currentUser} />
      {stickToBottom ? null : (
        <button type="button" className="scroll-btn" onClick={jumpToEnd}>
          ↓ Neue Nachrichten
        </button>
      )}
    </>
  );
}
