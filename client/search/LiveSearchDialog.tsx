import { useEffect, useRef, useState } from 'react';
import type { Channel, Id } from '../core/records';
import { Avatar } from '../shell/Avatar';
import { useDialogFocus } from '../shell/useDialogFocus';
import { MoreResults } from './MoreResults';
import { attachmentLineShort, dateAndTime, textOrAttachment } from './resultText';
import {
  MIN_QUERY_LENGTH,
  searchMessages,
  type HasFilter,
  type SearchQuery,
  type SearchResult,
} from './searchRequests';
import { scrolledToEnd, useSearchPages } from './useSearchPages';
import './search.css';

/** The wait after the last change of the query or a filter before the search is sent. */
export const LIVE_SEARCH_DELAY_MS = 400;
export const LIVE_SEARCH_LIMIT = 25;

interface LiveSearchDialogProps {
  serverId: Id;
  /** The server's text channels, for the channel filter. */
  channels: readonly Pick<Channel, 'id' | 'name'>[];
  onOpenChannel: (channelId: Id) => void;
  onClose: () => void;
}

interface Filters {
  query: string;
  /** Empty for all channels. */
  channelId: string;
  from: string;
  has: HasFilter | '';
}

const NO_FILTERS: Filters = { query: '', channelId: '', from: '', has: '' };

function ResultEntry({ result, onOpen }: { result: SearchResult; onOpen: () => void }) {
  const attachments = attachmentLineShort(result.attachments?.length ?? 0);
  return (
    <li>
      <button type="button" className="search-result live-search-result" onClick={onOpen}>
        <Avatar src={result.avatar} name={result.username} size={28} />
        <span className="search-result-body">
          <span className="search-result-head">
            <span className="search-result-author" style={result.role_color ? { color: result.role_color } : undefined}>
              {result.username}
            </span>
            <span className="search-result-channel">#{result.channel_name}</span>
            <span className="search-result-time">{dateAndTime(result.created_at)}</span>
          </span>
          <span className="search-result-content">{textOrAttachment(result.content)}</span>
          {attachments ? <span className="search-result-attachments">{attachments}</span> : null}
        </span>
      </button>
    </li>
  );
}

/**
 * The search that runs while typing. Only the answer to the newest query sent is shown: a slower
 * answer to an older one is dropped when it arrives.
 */
export function LiveSearchDialog({ serverId, channels, onOpenChannel, onClose }: LiveSearchDialogProps) {
  const [filters, setFilters] = useState<Filters>(NO_FILTERS);
  /** The results of one query, kept until a newer query answers. */
  const pages = useSearchPages(serverId);
  const [busy, setBusy] = useState(false);
  const box = useDialogFocus(onClose);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  /** Counts the changes; an answer applies only while the change it was sent for is the newest. */
  const newest = useRef(0);

  useEffect(() => () => clearTimeout(timer.current), []);

  async function search(sent: number, { query, channelId, from, has }: Filters) {
    setBusy(true);
    const author = from.trim();
    const question: SearchQuery = {
      q: query,
      limit: LIVE_SEARCH_LIMIT,
      ...(channelId ? { channelId } : {}),
      ...(author ? { from: author } : {}),
      ...(has ? { has } : {}),
    };
    try {
      const page = await searchMessages(serverId, question);
      if (sent === newest.current) pages.showFirst(question, page);
    } catch {
      // The previous results stay.
    }
    if (sent === newest.current) setBusy(false);
  }

  /** Each change outdates what was sent before and restarts the wait. */
  function change(patch: Partial<Filters>) {
    const next = { ...filters, ...patch };
    setFilters(next);
    clearTimeout(timer.current);
    const sent = ++newest.current;
    if (next.query.length < MIN_QUERY_LENGTH) {
      pages.clear();
      setBusy(false);
      return;
    }
    timer.current = setTimeout(() => void search(sent, next), LIVE_SEARCH_DELAY_MS);
  }

  const { query, channelId, from, has } = filters;
  const answer = pages.shown;
  return (
    <div
      className="overlay live-search-overlay"
      onMouseDown={(event) => event.target === event.currentTarget && onClose()}
    >
      <div
        ref={box}
        className="live-search"
        role="dialog"
        aria-modal="true"
        aria-label="Nachrichtensuche"
        tabIndex={-1}
      >
        <div className="search-input-row">
          <input
            autoFocus
            className="search-input"
            placeholder="Nachrichten durchsuchen..."
            aria-label="Nachrichten durchsuchen..."
            value={query}
            onChange={(event) => change({ query: event.target.value })}
          />
          {busy ? (
            <span className="live-search-busy" aria-label="Suche läuft">
              ⏳
            </span>
          ) : null}
          <button type="button" className="icon-button" aria-label="Schließen" onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="search-filters">
          <select aria-label="Kanal" value={channelId} onChange={(event) => change({ channelId: event.target.value })}>
            <option value="">Alle Kanäle</option>
            {channels.map((channel) => (
              <option key={channel.id} value={channel.id}>
                #{channel.name}
              </option>
            ))}
          </select>
          <input
            placeholder="Von: Username"
            aria-label="Von: Username"
            value={from}
            onChange={(event) => change({ from: event.target.value })}
          />
          <select
            aria-label="Hat"
            value={has}
            onChange={(event) => change({ has: event.target.value as HasFilter | '' })}
          >
            <option value="">Hat: Alles</option>
            <option value="file">Datei</option>
            <option value="image">Bild</option>
          </select>
        </div>
        <div
          className="search-results"
          data-testid="search-results"
          onScroll={(event) => {
            if (scrolledToEnd(event.currentTarget)) void pages.loadMore();
          }}
        >
          {query.length < MIN_QUERY_LENGTH ? (
            <p className="search-empty">Mindestens 2 Zeichen eingeben</p>
          ) : answer === null ? null : answer.results.length === 0 ? (
            <p className="search-empty">Keine Ergebnisse für „{answer.question.q}&quot;</p>
          ) : (
            <>
              <ul className="search-result-list">
                {answer.results.map((result) => (
                  <ResultEntry key={result.id} result={result} onOpen={() => onOpenChannel(result.channel_id)} />
                ))}
              </ul>
              <MoreResults
                shown={answer}
                loadingMore={pages.loadingMore}
                onMore={() => void pages.loadMore()}
                countSuffix="gefunden"
              />
            </>
          )}
        </div>
      </div>
    </div>
  );
}
