// React elements for the tokens of one line. Every piece of message text ends up as a text node;
// the only attributes taken from it are http(s) link targets and names used as alternative text.
import { useState, type ReactNode } from 'react';
import type { Channel, Role, ServerEmoji } from '../../core/records';
import { mediaUrl } from '../../core/mediaUrl';
import type { ContentContext } from './contentInput';
import { tokenizeInline, type InlineToken } from './inlineTokens';

const COLOUR = /^#[0-9a-fA-F]{6}$/u;

function SpoilerText({ text }: { text: string }) {
  const [revealed, setRevealed] = useState(false);
  return (
    <span className={revealed ? 'md-spoiler revealed' : 'md-spoiler'} onClick={() => setRevealed(true)}>
      {text}
    </span>
  );
}

function ServerEmojiImage({ emoji }: { emoji: ServerEmoji }) {
  const label = `:${emoji.name}:`;
  return <img className="md-server-emoji" src={mediaUrl(emoji.url)} alt={label} title={label} />;
}

/** The first role of that name ignoring case, when its colour is a proper "#rrggbb". */
function mentionedRole(roles: readonly Role[], name: string): Role | undefined {
  const wanted = name.toLowerCase();
  const role = roles.find((candidate) => candidate.name.toLowerCase() === wanted);
  return role && COLOUR.test(role.color) ? role : undefined;
}

function RoleMention({ name, roles }: { name: string; roles: readonly Role[] }) {
  const role = mentionedRole(roles, name);
  return (
    <span
      className={role ? 'md-role-mention' : 'md-role-mention unknown'}
      style={role ? { color: role.color, background: `${role.color}22` } : undefined}
    >
      @{name}
    </span>
  );
}

function ChannelMention({
  name,
  channels,
  onChannelClick,
}: {
  name: string;
  channels: readonly Channel[];
  onChannelClick: (channel: Channel) => void;
}) {
  const channel = channels.find((candidate) => candidate.name === name);
  if (!channel) return <>#{name}</>;
  return (
    <button type="button" className="md-channel-mention" onClick={() => onChannelClick(channel)}>
      #{name}
    </button>
  );
}

function renderToken(token: InlineToken, key: number, context: ContentContext): ReactNode {
  const { text } = token;
  switch (token.kind) {
    case 'text':
      return text;
    case 'codeBlock':
      return (
        <code key={key} className="md-code-block">
          {text}
        </code>
      );
    case 'code':
      return (
        <code key={key} className="md-code">
          {text}
        </code>
      );
    case 'bold':
      return <strong key={key}>{text}</strong>;
    case 'italic':
      return <em key={key}>{text}</em>;
    case 'underline':
      return <u key={key}>{text}</u>;
    case 'strike':
      return <s key={key}>{text}</s>;
    case 'spoiler':
      return <SpoilerText key={key} text={text} />;
    case 'serverEmoji': {
      const emoji = context.serverEmojis.find((candidate) => candidate.name === text);
      return emoji ? <ServerEmojiImage key={key} emoji={emoji} /> : `:${text}:`;
    }
    case 'emoji':
      return (
        <span key={key} className="md-emoji">
          {text}
        </span>
      );
    case 'link':
      return (
        <a key={key} className="md-link" href={text} target="_blank" rel="noopener noreferrer">
          {text}
        </a>
      );
    case 'massMention':
      return (
        <span key={key} className="md-mention highlighted">
          @{text}
        </span>
      );
    case 'roleMention':
      return <RoleMention key={key} name={text} roles={context.roles} />;
    case 'channelMention':
      return (
        <ChannelMention key={key} name={text} channels={context.channels} onChannelClick={context.onChannelClick} />
      );
    case 'userMention': {
      const isSelf = text.toLowerCase() === context.currentUsername.toLowerCase();
      return (
        <span key={key} className={isSelf ? 'md-mention highlighted' : 'md-mention'}>
          @{text}
        </span>
      );
    }
  }
}

/** One line's text with its inline mark-up applied. */
export function renderInline(line: string, context: ContentContext): ReactNode[] {
  return tokenizeInline(line).map((token, index) => renderToken(token, index, context));
}
