// The categories tab: each category of the server to rename or delete. A deleted category's channels stay,
// below all categories. The shell's channel list follows through the gateway, as every other client does.
import { useEffect, useState } from 'react';
import { errorText } from '../core/errorText';
import type { Category, Id } from '../core/records';
import { confirmDialog } from '../shell/dialogs';
import { deleteCategory, listServerChannels, renameCategory } from './channelRequests';
import type { OwnTabProps } from './ownTabProps';

interface Listing {
  categories: Category[];
  /** How many channels each category holds, by its id. */
  channelCounts: Map<Id, number>;
}

/** The question before a deletion, naming what happens to the category's channels. */
export function deleteQuestion(name: string, channelCount: number): string {
  const channels =
    channelCount === 0
      ? 'Sie enthält keine Kanäle.'
      : `${channelCount === 1 ? 'Ihr Kanal bleibt' : `Ihre ${channelCount} Kanäle bleiben`} erhalten und ${
          channelCount === 1 ? 'steht' : 'stehen'
        } danach ohne Kategorie.`;
  return `Die Kategorie „${name}“ wird gelöscht. ${channels}`;
}

interface CategoryRowProps {
  serverId: Id;
  category: Category;
  channelCount: number;
  onRenamed: (category: Category) => void;
  onDeleted: () => void;
}

function CategoryRow({ serverId, category, channelCount, onRenamed, onDeleted }: CategoryRowProps) {
  const [name, setName] = useState(category.name);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const changed = name.trim() !== category.name;

  const save = async () => {
    if (busy || !changed) return;
    if (name.trim() === '') {
      setError('Bitte gib einen Kategorienamen ein.');
      return;
    }
    setBusy(true);
    setError('');
    try {
      const renamed = await renameCategory(serverId, category.id, name);
      setName(renamed.name);
      onRenamed(renamed);
    } catch (failure) {
      setError(errorText(failure, 'Die Kategorie konnte nicht umbenannt werden.'));
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    const confirmed = await confirmDialog(deleteQuestion(category.name, channelCount), {
      title: 'Kategorie löschen?',
      danger: true,
      confirmLabel: 'Löschen',
    });
    if (!confirmed) return;
    setBusy(true);
    setError('');
    try {
      await deleteCategory(serverId, category.id);
      onDeleted();
    } catch (failure) {
      setError(errorText(failure, 'Die Kategorie konnte nicht gelöscht werden.'));
      setBusy(false);
    }
  };

  return (
    <li className="ss-category" data-testid={`category-${category.id}`}>
      <div className="ss-choice-row">
        <input
          className="ss-input"
          aria-label={`Name der Kategorie ${category.name}`}
          maxLength={100}
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void save();
          }}
        />
        <button
          type="button"
          className="button-primary ss-small-button"
          disabled={busy || !changed}
          onClick={() => void save()}
        >
          Umbenennen
        </button>
        <button type="button" className="button-danger ss-small-button" disabled={busy} onClick={() => void remove()}>
          Löschen
        </button>
      </div>
      <span className="ss-hint">{channelCount === 1 ? '1 Kanal' : `${channelCount} Kanäle`}</span>
      {error ? (
        <p className="ss-error" role="alert">
          {error}
        </p>
      ) : null}
    </li>
  );
}

export function CategoriesTab({ server }: OwnTabProps) {
  const [listing, setListing] = useState<Listing | null>(null);

  useEffect(() => {
    let current = true;
    listServerChannels(server.id).then(
      ({ categories, channels }) => {
        if (!current) return;
        const channelCounts = new Map<Id, number>();
        for (const channel of channels) {
          if (channel.category_id)
            channelCounts.set(channel.category_id, (channelCounts.get(channel.category_id) ?? 0) + 1);
        }
        setListing({ categories: [...categories].sort((a, b) => a.position - b.position), channelCounts });
      },
      () => current && setListing({ categories: [], channelCounts: new Map() }),
    );
    return () => {
      current = false;
    };
  }, [server.id]);

  if (!listing) return <p className="ss-muted">Lädt...</p>;
  const replace = (renamed: Category) =>
    setListing(
      (shown) =>
        shown && {
          ...shown,
          categories: shown.categories.map((entry) => (entry.id === renamed.id ? renamed : entry)),
        },
    );
  const drop = (id: Id) =>
    setListing((shown) => shown && { ...shown, categories: shown.categories.filter((entry) => entry.id !== id) });

  return (
    <div className="ss-page">
      <h2>Kategorien</h2>
      <p className="ss-muted">
        Benenne Kategorien um oder lösche sie. Die Kanäle einer gelöschten Kategorie bleiben erhalten und stehen danach
        ohne Kategorie.
      </p>
      {listing.categories.length === 0 ? (
        <p className="ss-muted">
          Dieser Server hat noch keine Kategorien. Du legst sie beim Erstellen eines Kanals an.
        </p>
      ) : (
        <ul className="ss-category-list">
          {listing.categories.map((category) => (
            <CategoryRow
              key={category.id}
              serverId={server.id}
              category={category}
              channelCount={listing.channelCounts.get(category.id) ?? 0}
              onRenamed={replace}
              onDeleted={() => drop(category.id)}
            />
          ))}
        </ul>
      )}
    </div>
  );
}
