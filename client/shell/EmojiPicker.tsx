// The emoji picker: a search field and tabs of emoji sets above a grid; a click returns the emoji's text.
// Given a server, its own emojis come first as the set "Server".
import { useEffect, useRef, useState } from 'react';
import type { Id, ServerEmoji } from '../core/records';
import { mediaUrl } from '../core/mediaUrl';
import type { PopoverAlign, PopoverSide } from './popoverPlacement';
import { serverEmojis } from './serverRequests';
import './emojiPicker.css';
import { usePopoverPlacement, type PopoverAnchor } from './usePopoverPlacement';

export interface EmojiSet {
  name: string;
  /** Emoji texts as they are shown and returned, duplicates included. */
  emojis: readonly string[];
}

/** A set written as its emojis separated by blanks. */
const emojiSet = (name: string, emojis: string): EmojiSet => ({ name, emojis: emojis.split(' ') });

/** The built-in sets in tab order; the first one is active when the picker opens. */
export const BUILT_IN_EMOJI_SETS: readonly EmojiSet[] = [
  emojiSet('Häufig', '👍 👎 ❤️ 😂 😮 😢 😡 🎉 🔥 ✅ ❌ ⭐ 💯 🙏 👏'),
  emojiSet(
    'Smileys',
    '😀 😃 😄 😁 😆 😅 🤣 😂 🙂 😉 😊 😇 🥰 😍 🤩 😘 😋 😛 😜 🤪 🤑 🤗 🤭 🤫 🤔 🤐 🤨 😐 😑 😏 😒 🙄 😬 😌 😔 😪 😴 😷 🤒 🤕 🤢 🤮 🤧 🥵 🥶 😵 🤯 🤠 🥳 😎 🤓 🧐',
  ),
  emojiSet(
    'Gesten',
    '👋 🤚 🖐️ ✋ 🖖 👌 🤌 🤏 ✌️ 🤞 🤟 🤘 🤙 👈 👉 👆 👇 ☝️ 👍 👎 ✊ 👊 🤛 🤜 👏 🙌 🫶 🤲 🤝 🙏 💪 🦾 🦿 🦵 🦶 👂 🦻 👃 🧠 🫀 🫁 🦷 🦴 👀 👁️ 👅 👄',
  ),
  emojiSet('Herzen', '❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 ❤️‍🔥 ❤️‍🩹 ❣️ 💕 💞 💓 💗 💖 💘 💝 💟 ☮️ ✝️ ☪️ 🕉️ ☯️ 🛐'),
  emojiSet(
    'Natur',
    '🌸 🌺 🌻 🌹 🌷 💐 🌿 🍀 🌱 🌲 🌳 🌴 🌵 🎋 🎍 🍁 🍂 🍃 🌾 🍄 🐚 🪸 🪨 🌊 🌈 ⭐ 🌟 💫 ✨ 🌙 ☀️ 🌤️ ⛅ 🌦️ 🌧️ 🌩️ 🌪️ ❄️ 🌊',
  ),
  emojiSet(
    'Essen',
    '🍎 🍊 🍋 🍇 🍓 🍒 🍑 🥭 🍍 🥝 🍅 🥥 🥑 🍆 🥔 🥕 🌽 🌶️ 🥦 🥬 🥒 🧄 🧅 🍄 🥜 🫘 🌰 🍞 🥐 🥖 🫓 🥨 🧀 🥚 🍳 🧈 🥞 🧇 🥓 🍔 🍟 🌭 🍕 🫔 🌮 🌯 🥙 🧆 🥚 🍜 🍝 🍛 🍣 🍱 🥟 🦪 🍤 🍙 🍚 🍘 🍥 🥮 🍡 🧁 🍰 🎂 🍮 🍭 🍬 🍫 🍿 🍩 🍪 🌰 🥜 🍯 🧃 🥤 🧋 ☕ 🍵 🍶 🍺 🍻 🥂 🍷 🥃 🍸 🍹 🧉 🍾',
  ),
  emojiSet(
    'Aktivitäten',
    '⚽ 🏀 🏈 ⚾ 🥎 🎾 🏐 🏉 🥏 🎱 🪀 🏓 🏸 🏒 🥊 🥋 🎯 ⛳ 🪁 🎣 🤿 🎽 🎿 🛷 🥌 🎮 🎲 🧩 ♟️ 🎭 🎨 🖼️ 🎪 🎤 🎧 🎼 🎵 🎶 🎷 🎸 🎹 🎺 🎻 🥁 🪘 🎙️ 📻 📺 📷 📸 📹 🎥',
  ),
  emojiSet(
    'Reisen',
    '🚗 🚕 🚙 🚌 🚎 🏎️ 🚓 🚑 🚒 🚐 🛻 🚚 🚛 🚜 🛵 🏍️ 🚲 🛴 🛺 🚁 🛸 🚀 ✈️ 🛩️ 🚢 🚤 ⛵ 🛥️ 🛶 🚂 🚃 🚄 🚅 🚆 🚇 🚈 🚉 🚊 🚝 🚞 🚋 🏔️ ⛰️ 🌋 🗻 🏕️ 🏖️ 🏜️ 🏝️ 🏞️ 🏟️ 🏛️ 🏗️ 🧱 🪨 🪵 🛖 🏘️ 🏚️ 🏠 🏡 🏢 🏣 🏤 🏥 🏦 🏨 🏩 🏪 🏫 🏬 🏭 🏯 🏰 💒 🗼 🗽 ⛪',
  ),
  emojiSet(
    'Symbole',
    '💯 🔴 🟠 🟡 🟢 🔵 🟣 ⚫ ⚪ 🟤 🔶 🔷 🔸 🔹 🔺 🔻 💠 🔘 🔲 🔳 ▪️ ▫️ ◾ ◽ ◼️ ◻️ ⬛ ⬜ 🟥 🟧 🟨 🟩 🟦 🟪 ⭕ ✅ ☑️ ✔️ ❌ ❎ ➕ ➖ ➗ ✖️ 🔱 📛 🔰 ♻️ ✴️ ❇️ 💹 🆚 🆕 🆓 🆙 🆒 🆖 🅰️ 🅱️ 🆎 🆑 🅾️ 🆘 🚫 ⛔ 📵 🔞 🔃 🔄 🔙 🔚 🔛 🔜 🔝',
  ),
];

/** The name of the set that holds the selected server's own emojis. */
export const SERVER_SET_NAME = 'Server';

/**
 * Every built-in emoji whose text holds the search text, in set order and with duplicates. Emojis have
 * no names here, so only emoji characters find anything.
 */
export function searchEmojis(query: string): string[] {
  return BUILT_IN_EMOJI_SETS.flatMap((set) => set.emojis.filter((emoji) => emoji.includes(query)));
}

/** A server's emoji as it is written in text. */
export const serverEmojiText = (emoji: Pick<ServerEmoji, 'name'>) => `:${emoji.name}:`;

/** The server's emojis, loaded when the picker opens; a failed load leaves none. */
function useServerEmojis(serverId: Id | undefined): ServerEmoji[] {
  const [emojis, setEmojis] = useState<ServerEmoji[]>([]);
  useEffect(() => {
    if (!serverId) return;
    let current = true;
    serverEmojis(serverId).then(
      (loaded) => {
        if (current && Array.isArray(loaded)) setEmojis(loaded);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [serverId]);
  return serverId ? emojis : [];
}

export interface EmojiPickerProps {
  onPick: (emoji: string) => void;
  /** A click outside the picker. */
  onClose: () => void;
  /** What it opens at; by default the element it sits in, its opener's wrapper. */
  anchor?: PopoverAnchor;
  /** The side of the anchor it prefers; it takes the other one when only that one has room. */
  side?: PopoverSide;
  align?: PopoverAlign;
  gap?: number;
  /** The server whose own emojis are offered too. */
  serverId?: Id;
}

export function EmojiPicker(props: EmojiPickerProps) {
  const { onPick, onClose, anchor = 'parent', side = 'below', align = 'start', gap = 8, serverId } = props;
  const [activeName, setActiveName] = useState(BUILT_IN_EMOJI_SETS[0]?.name);
  const [query, setQuery] = useState('');
  const root = useRef<HTMLDivElement>(null);
  usePopoverPlacement(root, anchor, { side, align, gap });
  const custom = useServerEmojis(serverId);
  const setNames = [...(custom.length > 0 ? [SERVER_SET_NAME] : []), ...BUILT_IN_EMOJI_SETS.map((set) => set.name)];
  const active = BUILT_IN_EMOJI_SETS.find((set) => set.name === activeName);
  const shown = query ? searchEmojis(query) : (active?.emojis ?? []);

  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      if (event.target instanceof Node && !root.current?.contains(event.target)) onClose();
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [onClose]);

  return (
    <div ref={root} className="emoji-picker" role="dialog" aria-label="Emojis">
      <input
        className="emoji-picker-search"
        type="search"
        placeholder="Emoji suchen..."
        aria-label="Emoji suchen"
        autoFocus
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      {query ? null : (
        <div className="emoji-picker-sets" role="tablist">
          {setNames.map((name) => (
            <button
              key={name}
              type="button"
              role="tab"
              aria-selected={name === activeName}
              className={`emoji-picker-set${name === activeName ? ' active' : ''}`}
              onClick={() => setActiveName(name)}
            >
              {name}
            </button>
          ))}
        </div>
      )}
      <div className="emoji-picker-grid" role="tabpanel" aria-label={query ? 'Suchergebnis' : activeName}>
        {!query && activeName === SERVER_SET_NAME
          ? custom.map((emoji) => (
              <button
                key={emoji.id}
                type="button"
                className="emoji-picker-emoji"
                title={serverEmojiText(emoji)}
                aria-label={serverEmojiText(emoji)}
                onClick={() => onPick(serverEmojiText(emoji))}
              >
                <img src={mediaUrl(emoji.url)} alt="" width={28} height={28} />
              </button>
            ))
          : shown.map((emoji, index) => (
              // A set may hold the same emoji twice, so the position is part of the key.
              <button
                key={`${index}-${emoji}`}
                type="button"
                className="emoji-picker-emoji"
                onClick={() => onPick(emoji)}
              >
                {emoji}
              </button>
            ))}
      </div>
    </div>
  );
}
