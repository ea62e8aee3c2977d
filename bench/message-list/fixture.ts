// 10,000 messages of mixed content: plain text, mark-up, links, linked pictures, replies, reactions, polls
// and attachments, from a handful of authors over several days.
import type { Message } from '../../client/core/records';

const AUTHORS = ['u-anna', 'u-ben', 'u-cleo', 'u-dirk', 'u-me'];
const START = Date.now() - 10 * 24 * 3_600_000;

function content(index: number, origin: string): string {
  switch (index % 8) {
    case 0:
      return `Guten Morgen zusammen, Nachricht Nummer ${index}.`;
    case 1:
      return `**Wichtig:** bitte _heute_ noch \`npm test\` laufen lassen (${index})\n> zitiert\n- Punkt eins\n- Punkt zwei`;
    case 2:
      return `Schaut mal hier: https://example.org/artikel/${index} und sagt Bescheid`;
    case 3:
      return `${origin}/bild-${index % 20}.png`;
    case 4:
      return `@anna kannst du dir ||den Spoiler ${index}|| ansehen? 🎉🔥`;
    case 5:
      return '```\nconst antwort = 42;\nconsole.log(antwort);\n```';
    case 6:
      return ' ';
    default:
      return `Kurze Antwort ${index} 👍`;
  }
}

export function fixtureMessage(index: number, origin: string): Message {
  const author = AUTHORS[index % AUTHORS.length] as string;
  const message: Message = {
    id: `m-${index}`,
    channel_id: 'c-bench',
    user_id: author,
    username: author.slice(2),
    content: content(index, origin),
    created_at: new Date(START + index * 80_000).toISOString(),
    edited_at: index % 23 === 0 ? new Date(START + index * 80_000 + 5000).toISOString() : null,
    pinned: index % 97 === 0,
    reply_message: index % 11 === 0 ? { id: `m-${index - 1}`, username: 'ben', content: 'Worauf ich antworte' } : null,
    attachments:
      index % 8 === 6
        ? [{ url: `/anhang-${index}.pdf`, filename: `bericht-${index}.pdf`, mimetype: 'application/pdf', size: 48_213 }]
        : null,
    reactions:
      index % 5 === 0
        ? [
            { emoji: '👍', count: 3, users: ['u-anna', 'u-ben', 'u-me'] },
            { emoji: ':party:', count: 1, users: ['u-cleo'] },
          ]
        : [],
    poll:
      index % 250 === 0
        ? {
            id: `p-${index}`,
            allow_multiple: index % 500 === 0,
            options: [
              { id: 'o-1', text: 'Pizza', emoji: '🍕', votes: 4, voted_by_me: true, voters: [{ username: 'anna' }] },
              { id: 'o-2', text: 'Salat', votes: 1 },
            ],
            expires_at: new Date(Date.now() + 3 * 3_600_000).toISOString(),
          }
        : null,
  };
  return message;
}

export function fixtureHistory(count: number, origin: string): Message[] {
  return Array.from({ length: count }, (_, index) => fixtureMessage(index, origin));
}
