// The results of one search shown so far, and the loading of its next page when the reader asks for more.
import { useRef, useState } from 'react';
import type { Id } from '../core/records';
import { searchMessages, type SearchPage, type SearchQuery, type SearchResult } from './searchRequests';

export interface ShownResults {
  /** The question these pages answer. */
  question: SearchQuery;
  results: SearchResult[];
  total: number;
  totalExact: boolean;
  nextCursor: string | null;
}

export interface SearchPages {
  shown: ShownResults | null;
  loadingMore: boolean;
  /** Shows the first page of a new question, replacing what was shown. */
  showFirst: (question: SearchQuery, page: SearchPage) => void;
  /** Shows nothing; a page still on its way is dropped. */
  clear: () => void;
  /** Adds the next page, once at a time; a failure keeps what is shown, so the reader may try again. */
  loadMore: () => Promise<void>;
}

export function useSearchPages(serverId: Id): SearchPages {
  const [shown, setShown] = useState<ShownResults | null>(null);
  const [loadingMore, setLoadingMore] = useState(false);
  /** Counts the questions shown; a page applies only to the question it was asked for. */
  const question = useRef(0);
  const loading = useRef(false);

  function showFirst(asked: SearchQuery, page: SearchPage) {
    question.current += 1;
    setShown({ question: asked, ...page });
  }

  function clear() {
    question.current += 1;
    setShown(null);
  }

  async function loadMore() {
    if (!shown?.nextCursor || loading.current) return;
    loading.current = true;
    setLoadingMore(true);
    const askedFor = question.current;
    try {
      const page = await searchMessages(serverId, { ...shown.question, cursor: shown.nextCursor });
      if (askedFor === question.current) {
        setShown((current) => {
          if (!current) return current;
          const held = new Set(current.results.map((result) => result.id));
          return {
            ...current,
            results: [...current.results, ...page.results.filter((result) => !held.has(result.id))],
            total: page.total,
            totalExact: page.totalExact,
            nextCursor: page.nextCursor,
          };
        });
      }
    } catch {
      // What is shown stays, and so does the way to the next page.
    } finally {
      loading.current = false;
      setLoadingMore(false);
    }
  }

  return { shown, loadingMore, showFirst, clear, loadMore };
}

/** Whether the list is scrolled to (near) its end, where the next page is loaded. */
export function scrolledToEnd(element: HTMLElement): boolean {
  return element.scrollTop + element.clientHeight >= element.scrollHeight - 48;
}
