import { useState } from 'react';
import type { Channel, Id } from '../core/records';
import { Avatar } from '../shell/Avatar';
import { DialogFrame } from '../shell/DialogFrame';
import { MoreResults } from './MoreResults';
import { attachmentsLine, dayAndTime } from './resultText';
import {
  MIN_QUERY_LENGTH,
  searchMessages,
  type HasFilter,
  type SearchPage,
  type SearchQuery,
  type SearchResult,
} from './searchRequests';
import { scrolledToEnd, useSearchPages } from './useSearchPages';
import './search.css';

interface MessageSearchDialogProps {
  serverId: Id;
  /** The open channel, which the search can be narrowed to. */
  channel: Pick<Channel, 'id' | 'name'> | null;
  onOpenResult: (result: SearchResult) => void;
  onClose: () => void;
}

/** Before the first search, while one runs, or once its first page is shown. */
type Outcome = 'idle' | 'searching' | 'done';

const NOTHING_FOUND: SearchPage = { results: [], total: 0, totalExact: true, nextCursor: null };

function ResultEntry({ result, onOpen }: { result: SearchResult; onOpen: () => void }) {
  const attachments = attachmentsLine(result.attachments?.length ?? 0);
  return (
    <li>
      <button type="button" className="search-result" onClick={onOpen}>
        <span className="search-result-head">
          <Avatar src={result.avatar} name={result.username} size={18} />
          <span className="search-result-author">{result.username}</span>
          <span className="search-result-channel">in #{result.channel_name}</span>
          <span className="search-result-time">{dayAndTime(result.created_at)}</span>
        </span>
        <span className="search-result-content">{result.content}</span>
        {attachments ? <span className="search-result-attachments">{attachments}</span> : null}
      </button>
    </li>
  );
}

/** The search with a button: a query, filters, and a click on a result goes to the message. */
export function MessageSearchDialog({ serverId, channel, onOpenResult, onClose }: MessageSearchDialogProps) {
  const [query, setQuery] = useState('');
  const [from, setFrom] = useState('');
  const [has, setHas] = useState<HasFilter | ''>('');
  const [onlyChannel, setOnlyChannel] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>('idle');
  const pages = useSearchPages(serverId);

  async function search() {
    const q = query.trim();
    if (q.length < MIN_QUERY_LENGTH) return;
    const author = from.trim();
    setOutcome('searching');
    pages.clear();
    const question: SearchQuery = {
      q,
      ...(onlyChannel && channel ? { channelId: channel.id } : {}),
      ...(author ? { from: author } : {}),
      ...(has ? { has } : {}),
    };
    let page: SearchPage;
    try {
      page = await searchMessages(serverId, question);
    } catch {
      page = NOTHING_FOUND;
    }
    pages.showFirst(question, page);
    setOutcome('done');
  }

  const shown = pages.shown;

  return (
    <DialogFrame label="Nachrichten durchsuchen" className="message-search" onClose={onClose}>
      <div className="search-input-row">
        <input
          autoFocus
          className="search-input"
          placeholder="Nachrichten durchsuchen..."
          aria-label="Nachrichten durchsuchen..."
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void search();
          }}
        />
        <button type="button" className="icon-button" aria-label="Schließen" onClick={onClose}>
          ✕
        </button>
      </div>
      <div className="search-filters">
        <input
          placeholder="von @user"
          aria-label="von @user"
          value={from}
          onChange={(event) => setFrom(event.target.value)}
        />
        <select aria-label="Inhalt" value={has} onChange={(event) => setHas(event.target.value as HasFilter | '')}>
          <option value="">Beliebiger Inhalt</option>
          <option value="image">Hat Bild</option>
          <option value="file">Hat Datei</option>
        </select>
        {channel ? (
          <label className="search-only-channel">
            <input type="checkbox" checked={onlyChannel} onChange={(event) => setOnlyChannel(event.target.checked)} />
            Nur #{channel.name}
          </label>
        ) : null}
        <button type="button" className="button-primary" onClick={() => void search()}>
          Suchen
        </button>
      </div>
      <div
        className="search-results"
        data-testid="search-results"
        onScroll={(event) => {
          if (scrolledToEnd(event.currentTarget)) void pages.loadMore();
        }}
      >
        {outcome === 'idle' ? (
          <p className="search-empty">Suchbegriff eingeben und Enter drücken (mind. 2 Zeichen).</p>
        ) : outcome === 'searching' || !shown ? (
          <p className="search-empty">Suche...</p>
        ) : shown.results.length === 0 ? (
          <p className="search-empty">Keine Ergebnisse gefunden.</p>
        ) : (
          <>
            <ul className="search-result-list">
              {shown.results.map((result) => (
                <ResultEntry key={result.id} result={result} onOpen={() => onOpenResult(result)} />
              ))}
            </ul>
            <MoreResults shown={shown} loadingMore={pages.loadingMore} onMore={() => void pages.loadMore()} />
          </>
        )}
      </div>
    </DialogFrame>
  );
}
