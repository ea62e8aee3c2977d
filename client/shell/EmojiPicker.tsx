// The emoji picker: tabs of built-in emoji sets above a grid; a click returns the emoji's text.
import { useEffect, useRef, useState } from 'react';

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

interface EmojiPickerProps {
  onPick: (emoji: string) => void;
  /** A click outside the picker. */
  onClose: () => void;
  /** Opens above its anchor instead of below. */
  openUpwards?: boolean;
}

export function EmojiPicker({ onPick, onClose, openUpwards = false }: EmojiPickerProps) {
  const [activeName, setActiveName] = useState(BUILT_IN_EMOJI_SETS[0]?.name);
  const root = useRef<HTMLDivElement>(null);
  const active = BUILT_IN_EMOJI_SETS.find((set) => set.name === activeName) ?? BUILT_IN_EMOJI_SETS[0];

  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      if (event.target instanceof Node && !root.current?.contains(event.target)) onClose();
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [onClose]);

  return (
    <div
      ref={root}
      className={`emoji-picker${openUpwards ? ' emoji-picker-up' : ''}`}
      role="dialog"
      aria-label="Emojis"
    >
      <div className="emoji-picker-sets" role="tablist">
        {BUILT_IN_EMOJI_SETS.map((set) => (
          <button
            key={set.name}
            type="button"
            role="tab"
            aria-selected={set === active}
            className={`emoji-picker-set${set === active ? ' active' : ''}`}
            onClick={() => setActiveName(set.name)}
          >
            {set.name}
          </button>
        ))}
      </div>
      <div className="emoji-picker-grid" role="tabpanel" aria-label={active?.name}>
        {active?.emojis.map((emoji, index) => (
          // A set may hold the same emoji twice, so the position is part of the key.
          <button key={`${index}-${emoji}`} type="button" className="emoji-picker-emoji" onClick={() => onPick(emoji)}>
            {emoji}
          </button>
        ))}
      </div>
    </div>
  );
}
