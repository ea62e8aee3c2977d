import { resultCount } from './resultText';
import type { ShownResults } from './useSearchPages';
import './moreResults.css';

interface MoreResultsProps {
  shown: ShownResults;
  loadingMore: boolean;
  onMore: () => void;
  /** After the count, as the live search words it: "gefunden". */
  countSuffix?: string;
}

/** Below the results: how many there are in all, and the button for the next page while there is one. */
export function MoreResults({ shown, loadingMore, onMore, countSuffix }: MoreResultsProps) {
  const count = resultCount(shown.total, shown.totalExact);
  return (
    <div className="search-more">
      <p className="search-count" role="status">
        {countSuffix ? `${count} ${countSuffix}` : count}
      </p>
      {shown.nextCursor ? (
        <button type="button" className="search-more-button" disabled={loadingMore} onClick={onMore}>
          {loadingMore ? 'Lädt...' : 'Mehr laden'}
        </button>
      ) : null}
    </div>
  );
}
