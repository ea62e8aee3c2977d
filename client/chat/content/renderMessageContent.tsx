import { memo, useCallback, useLayoutEffect, useMemo, useRef, type ReactNode } from 'react';
import type { Channel } from '../../core/records';
import { CodeBlock } from './CodeBlock';
import type { ContentContext, MessageContentInput } from './contentInput';
import { isEmojiOnly } from './emojiOnly';
import { renderInline } from './InlineContent';
import { parseLines, type ContentLine } from './lineRules';
import { stickerReference } from './sticker';
import { StickerView } from './StickerView';

function renderLine(line: ContentLine, key: number, context: ContentContext): ReactNode {
  switch (line.kind) {
    case 'heading':
      return (
        <div key={key} className={`md-h${line.level}`}>
          {renderInline(line.text, context)}
        </div>
      );
    case 'quote':
      return (
        <div key={key} className="md-quote">
          {line.rows.map((row, index) => (
            <div key={index}>{renderInline(row, context)}</div>
          ))}
        </div>
      );
    case 'bullet':
      return (
        <div key={key} className="md-list-row">
          • {renderInline(line.text, context)}
        </div>
      );
    case 'numbered':
      return (
        <div key={key} className="md-list-row">
          {line.number}. {renderInline(line.text, context)}
        </div>
      );
    case 'plain':
      return <span key={key}>{renderInline(line.text, context)}</span>;
    case 'empty':
      return <div key={key} className="md-empty-line" />;
    case 'code':
      return <CodeBlock key={key} text={line.text} language={line.language} />;
  }
}

/** A message's content as the reader sees it: a sticker, or the text with its mark-up. */
export function renderMessageContent(input: MessageContentInput): ReactNode {
  const { content, ...context } = input;
  const sticker = stickerReference(content);
  if (sticker) return <StickerView reference={sticker} stickers={context.serverStickers} />;
  const className = isEmojiOnly(content, context.serverEmojis) ? 'msg-content emoji-only' : 'msg-content';
  return <div className={className}>{parseLines(content).map((line, index) => renderLine(line, index, context))}</div>;
}

/**
 * `renderMessageContent` as a component that formats again only when the content, the emojis, the
 * stickers, the user name, the roles or the channels change. A new `onChannelClick` alone is taken
 * over without formatting again.
 */
export const MessageContent = memo(function MessageContent({
  content,
  serverEmojis,
  serverStickers,
  currentUsername,
  roles,
  channels,
  onChannelClick,
}: MessageContentInput) {
  const latestChannelClick = useRef(onChannelClick);
  useLayoutEffect(() => {
    latestChannelClick.current = onChannelClick;
  });
  const channelClick = useCallback((channel: Channel) => latestChannelClick.current(channel), []);

  return useMemo(
    () =>
      renderMessageContent({
        content,
        serverEmojis,
        serverStickers,
        currentUsername,
        roles,
        channels,
        onChannelClick: channelClick,
      }),
    [content, serverEmojis, serverStickers, currentUsername, roles, channels, channelClick],
  );
});
