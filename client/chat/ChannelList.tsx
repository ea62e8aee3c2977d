// The open server's channels under their categories, with unread badges, voice occupants and, for the
// owner, drag-and-drop ordering. The main shell owns every list; this view keeps only its collapse and
// drag state.
import { useState, type DragEvent, type MouseEvent } from 'react';
import type { Category, Channel, Id, User } from '../core/records';
import { badgeText } from '../shell/unreadBadges';
import { reorderCategories, reorderChannels } from './chatRequests';
import { categoryOf, displayOrder, moveCategory, moveChannel, type DropSide } from './channelOrder';
import './channelList.css';

export interface ChannelListProps {
  categories: Category[];
  channels: Channel[];
  selectedChannel: Channel | null;
  activeVoiceChannel: Channel | null;
  voiceStates: ReadonlyMap<Id, Id | null>;
  /** Who is speaking right now in the voice channel the user is in; other channels show no speaking. */
  voiceSpeaking?: { channelId: Id; userIds: ReadonlySet<Id> } | null;
  users: readonly User[];
  isOwner: boolean;
  unreadChannels: ReadonlyMap<Id, number>;
  mentionsByChannel?: ReadonlyMap<Id, number>;
  serverId: Id;
  onSelectChannel: (channel: Channel) => void;
  onDeleteChannel: (channelId: Id) => void;
  /** Opens the channel's settings. */
  onEditChannel: (channel: Channel) => void;
  onChannelContextMenu?: (event: MouseEvent, channel: Channel) => void;
  onChannelsUpdate: (channels: Channel[]) => void;
  onCategoriesUpdate: (categories: Category[]) => void;
}

interface DragItem {
  type: 'channel' | 'category';
  id: Id;
  categoryId: Id | null;
}

interface DropTarget {
  type: 'channel' | 'category' | 'empty';
  id: Id;
  categoryId: Id | null;
  side: DropSide;
}

function kindIcon(channel: Channel): string {
  if (channel.type === 'voice') return '🔊';
  if (channel.type === 'forum') return '📋';
  return '#';
}

function sideOf(event: DragEvent): DropSide {
  const box = event.currentTarget.getBoundingClientRect();
  return event.clientY < box.top + box.height / 2 ? 'before' : 'after';
}

export function ChannelList(props: ChannelListProps) {
  const { categories, channels, isOwner, serverId, unreadChannels } = props;
  const mentions = props.mentionsByChannel ?? new Map<Id, number>();
  const [collapsed, setCollapsed] = useState<ReadonlyMap<Id, boolean>>(new Map());
  const [drag, setDrag] = useState<DragItem | null>(null);
  const [target, setTarget] = useState<DropTarget | null>(null);
  const groups = displayOrder(categories, channels);

  function clearDrag() {
    setDrag(null);
    setTarget(null);
  }

  function startDrag(event: DragEvent, item: DragItem) {
    event.stopPropagation();
    setDrag(item);
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData('text/plain', item.id);
  }

  async function dropChannel(categoryId: Id | null, targetId: Id | null, side: DropSide) {
    const dragged = drag;
    clearDrag();
    if (dragged?.type !== 'channel') return;
    const move = moveChannel(channels, dragged.id, categoryId, targetId, side);
    if (!move) return;
    try {
      await reorderChannels(serverId, move.request);
      props.onChannelsUpdate(move.channels);
    } catch (error) {
      console.error('[ChannelList] channel reorder failed', error);
    }
  }

  async function dropCategory(targetId: Id, side: DropSide) {
    const dragged = drag;
    clearDrag();
    if (dragged?.type !== 'category') return;
    const next = moveCategory(categories, dragged.id, targetId, side);
    if (!next) return;
    try {
      await reorderCategories(
        serverId,
        next.map(({ id, position }) => ({ id, position })),
      );
      props.onCategoriesUpdate(next);
    } catch (error) {
      console.error('[ChannelList] category reorder failed', error);
    }
  }

  function channelRow(channel: Channel) {
    const categoryId = categoryOf(channel);
    const active = props.selectedChannel?.id === channel.id || props.activeVoiceChannel?.id === channel.id;
    const mentionCount = mentions.get(channel.id) ?? 0;
    const unread = unreadChannels.get(channel.id) ?? 0;
    const occupants = props.users.filter((user) => props.voiceStates.get(user.id) === channel.id);
    const limit = channel.user_limit ?? 0;
    const isTarget = drag?.type === 'channel' && target?.type === 'channel' && target.id === channel.id;
    const dragged = drag?.type === 'channel' && drag.id === channel.id;
    return (
      <div key={channel.id}>
        {isTarget && !dragged && target.side === 'before' ? <div className="drop-line drop-line-channel" /> : null}
        <div
          className={`panel-item${active ? ' active' : ''}`}
          data-channel-id={channel.id}
          style={dragged ? { opacity: 0.3 } : undefined}
          draggable={isOwner}
          onDragStart={
            isOwner ? (event) => startDrag(event, { type: 'channel', id: channel.id, categoryId }) : undefined
          }
          onDragEnd={clearDrag}
          onDragOver={(event) => {
            if (!drag) return;
            event.preventDefault();
            event.stopPropagation();
            setTarget({ type: 'channel', id: channel.id, categoryId, side: sideOf(event) });
          }}
          onDrop={(event) => {
            event.preventDefault();
            event.stopPropagation();
            if (drag?.type === 'channel') void dropChannel(categoryId, channel.id, sideOf(event));
            else clearDrag();
          }}
          onClick={() => {
            if (!dragged) props.onSelectChannel(channel);
          }}
          onContextMenu={(event) => {
            event.preventDefault();
            props.onChannelContextMenu?.(event, channel);
          }}
        >
          {isOwner ? <span className="drag-handle">⠿</span> : null}
          <span className="channel-icon">{kindIcon(channel)}</span>
          {/* The row answers the click; the button gives it a place in the Tab order and a name. */}
          <button type="button" className="channel-name plain-button" aria-current={active ? 'true' : undefined}>
            {channel.name}
          </button>
          {channel.is_announcement ? <span title="Ankündigungs-Kanal">📢</span> : null}
          {channel.media_only ? <span title="Nur-Medien-Kanal">🖼️</span> : null}
          {channel.is_nsfw ? <span title="NSFW-Kanal">🔞</span> : null}
          {mentionCount > 0 ? (
            <span className="badge-sm">{badgeText(mentionCount)}</span>
          ) : unread > 0 ? (
            <span className="unread-dot" aria-label="ungelesen" />
          ) : null}
          {channel.type === 'voice' && (occupants.length > 0 || limit > 0) ? (
            <span className="voice-count">{limit > 0 ? `${occupants.length}/${limit}` : occupants.length}</span>
          ) : null}
          {isOwner ? (
            <button
              type="button"
              className="channel-action"
              title="Einstellungen"
              aria-label={`${channel.name}: Einstellungen`}
              onClick={(event) => {
                event.stopPropagation();
                props.onEditChannel(channel);
              }}
            >
              ⚙️
            </button>
          ) : null}
          {isOwner ? (
            <button
              type="button"
              className="channel-action"
              aria-label={`${channel.name} löschen`}
              onClick={(event) => {
                event.stopPropagation();
                props.onDeleteChannel(channel.id);
              }}
            >
              ✕
            </button>
          ) : null}
        </div>
        {isTarget && !dragged && target.side === 'after' ? <div className="drop-line drop-line-channel" /> : null}
        {channel.type === 'voice'
          ? occupants.map((user) => {
              const speaking =
                props.voiceSpeaking?.channelId === channel.id && props.voiceSpeaking.userIds.has(user.id);
              return (
                <div
                  key={user.id}
                  className={`voice-channel-user${speaking ? ' speaking' : ''}`}
                  data-testid="voice-channel-user"
                  data-user-id={user.id}
                  data-speaking={speaking}
                >
                  🎤 {user.username}
                </div>
              );
            })
          : null}
      </div>
    );
  }

  /** Drops inside a category body that miss every channel row land at the end of that category. */
  function bodyDropHandlers(categoryId: Id | null) {
    return {
      onDragOver: (event: DragEvent) => {
        if (drag?.type !== 'channel') return;
        event.preventDefault();
        event.stopPropagation();
      },
      onDrop: (event: DragEvent) => {
        if (drag?.type !== 'channel') return;
        event.preventDefault();
        event.stopPropagation();
        void dropChannel(categoryId, null, 'after');
      },
    };
  }

  return (
    <div className="channel-list">
      {/* Above the first category, so they never read as part of the last one. */}
      <div className="category-body uncategorised" {...bodyDropHandlers(null)}>
        {groups.uncategorised.map(channelRow)}
      </div>
      {groups.categories.map(({ category, channels: list }) => {
        const isCollapsed = collapsed.get(category.id) ?? false;
        const dragged = drag?.type === 'category' && drag.id === category.id;
        const isTarget = drag?.type === 'category' && target?.type === 'category' && target.id === category.id;
        const emptyId = `empty-${category.id}`;
        return (
          <div
            key={category.id}
            className="category-block"
            data-category-id={category.id}
            style={dragged ? { opacity: 0.3 } : undefined}
            onDragOver={(event) => {
              if (drag?.type !== 'category') return;
              event.preventDefault();
              event.stopPropagation();
              setTarget({ type: 'category', id: category.id, categoryId: null, side: sideOf(event) });
            }}
            onDrop={(event) => {
              event.preventDefault();
              event.stopPropagation();
              if (drag?.type === 'category') void dropCategory(category.id, sideOf(event));
              else clearDrag();
            }}
          >
            {isTarget && !dragged && target.side === 'before' ? <div className="drop-line drop-line-category" /> : null}
            <div
              className="category-header"
              draggable={isOwner && drag?.type !== 'channel'}
              onDragStart={
                isOwner
                  ? (event) => startDrag(event, { type: 'category', id: category.id, categoryId: null })
                  : undefined
              }
              onDragEnd={clearDrag}
              onClick={() => setCollapsed((current) => new Map(current).set(category.id, !isCollapsed))}
            >
              {isOwner ? <span className="drag-handle">⠿</span> : null}
              <span className="category-arrow" aria-hidden>
                {isCollapsed ? '▶' : '▼'}
              </span>
              <button type="button" className="category-name plain-button" aria-expanded={!isCollapsed}>
                {category.name.toUpperCase()}
              </button>
            </div>
            {isCollapsed ? null : (
              <div className="category-body" {...bodyDropHandlers(category.id)}>
                {list.map(channelRow)}
                {list.length === 0 && drag?.type === 'channel' ? (
                  <div
                    className={`empty-drop-zone${target?.id === emptyId ? ' over' : ''}`}
                    onDragOver={(event) => {
                      event.preventDefault();
                      event.stopPropagation();
                      setTarget({ type: 'empty', id: emptyId, categoryId: category.id, side: 'after' });
                    }}
                    onDrop={(event) => {
                      event.preventDefault();
                      event.stopPropagation();
                      void dropChannel(category.id, null, 'after');
                    }}
                  >
                    Hier ablegen
                  </div>
                ) : null}
              </div>
            )}
            {isTarget && !dragged && target.side === 'after' ? <div className="drop-line drop-line-category" /> : null}
          </div>
        );
      })}
    </div>
  );
}
