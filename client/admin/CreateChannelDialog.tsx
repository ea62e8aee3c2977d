// Creating a channel: a form for its name, kind and category (a new category can be made on the spot),
// then, once it exists, its permissions right away.
import { useState, type KeyboardEvent } from 'react';
import { errorText } from '../core/errorText';
import type { Category, Channel, Id, Role } from '../core/records';
import { DialogFrame } from '../shell/DialogFrame';
import { CHANNEL_KINDS, FIRST_CHANNEL_KIND, newChannelBody, type ChannelKindKey } from './channelKinds';
import { createCategory, createChannel } from './channelRequests';
import { PermissionOverwriteEditor } from './PermissionOverwriteEditor';
import './channelDialogs.css';

export interface CreateChannelDialogProps {
  serverId: Id;
  categories: Category[];
  roles: Role[];
  onChannelCreated: (channel: Channel) => void;
  onCategoryCreated: (category: Category) => void;
  onClose: () => void;
}

export function CreateChannelDialog(props: CreateChannelDialogProps) {
  const [created, setCreated] = useState<Channel | null>(null);
  return created ? (
    <PermissionsStep channel={created} serverId={props.serverId} roles={props.roles} onClose={props.onClose} />
  ) : (
    <FormStep {...props} onCreated={setCreated} />
  );
}

function onEnter(action: () => void) {
  return (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      action();
    }
  };
}

function FormStep({
  serverId,
  categories,
  onChannelCreated,
  onCategoryCreated,
  onClose,
  onCreated,
}: CreateChannelDialogProps & { onCreated: (channel: Channel) => void }) {
  const [name, setName] = useState('');
  const [kind, setKind] = useState<ChannelKindKey>(FIRST_CHANNEL_KIND);
  // Categories made here, for as long as the shell has not handed them back in its own list.
  const [madeHere, setMadeHere] = useState<Category[]>([]);
  // Undefined until the user chooses: then the first category is the choice, even one that arrives late.
  const [chosen, setChosen] = useState<Id | null | undefined>(undefined);
  const [rowOpen, setRowOpen] = useState(false);
  const [categoryName, setCategoryName] = useState('');
  const [creatingCategory, setCreatingCategory] = useState(false);
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState('');

  const known = [...categories, ...madeHere.filter((made) => !categories.some((entry) => entry.id === made.id))];
  const categoryId = chosen === undefined ? (known[0]?.id ?? null) : chosen;

  async function makeCategory() {
    if (categoryName.trim() === '' || creatingCategory) return;
    setError('');
    setCreatingCategory(true);
    try {
      const category = await createCategory(serverId, categoryName);
      onCategoryCreated(category);
      setMadeHere((list) => [...list.filter((entry) => entry.id !== category.id), category]);
      setChosen(category.id);
      setRowOpen(false);
      setCategoryName('');
    } catch (failure) {
      setError(errorText(failure, 'Fehler beim Erstellen der Kategorie'));
    } finally {
      setCreatingCategory(false);
    }
  }

  async function makeChannel() {
    if (name.trim() === '' || creating) return;
    setError('');
    setCreating(true);
    try {
      const channel = await createChannel(serverId, newChannelBody(name, kind, categoryId));
      onChannelCreated(channel);
      onCreated(channel);
    } catch (failure) {
      setError(errorText(failure, 'Fehler beim Erstellen des Kanals'));
      setCreating(false);
    }
  }

  return (
    <DialogFrame label="Kanal erstellen" className="create-channel-dialog" onClose={onClose}>
      <header className="channel-dialog-header">
        <h2 className="dialog-title">Kanal erstellen</h2>
        <button type="button" className="icon-button" aria-label="Schließen" onClick={onClose}>
          ✕
        </button>
      </header>
      <div className="channel-form" data-testid="create-channel-form">
        <label className="channel-field">
          <span className="channel-field-name">Kanal-Name</span>
          <input
            type="text"
            autoFocus
            placeholder="z.B. allgemein-chat"
            value={name}
            onChange={(event) => setName(event.target.value)}
            onKeyDown={onEnter(() => void makeChannel())}
          />
        </label>
        <div className="channel-field" role="group" aria-label="Kanal-Art">
          <span className="channel-field-name">Kanal-Art</span>
          <div className="channel-kinds">
            {CHANNEL_KINDS.map((entry) => (
              <button
                key={entry.key}
                type="button"
                className={`channel-kind${entry.key === kind ? ' active' : ''}`}
                aria-pressed={entry.key === kind}
                data-testid={`channel-kind-${entry.key}`}
                onClick={() => setKind(entry.key)}
              >
                <span className="channel-kind-icon">{entry.icon}</span>
                <span className="channel-kind-title">{entry.title}</span>
                <span className="channel-kind-description">{entry.description}</span>
              </button>
            ))}
          </div>
        </div>
        <div className="channel-field">
          {known.length > 0 ? (
            <label className="channel-field">
              <span className="channel-field-name">Kategorie</span>
              <select value={categoryId ?? ''} onChange={(event) => setChosen(event.target.value || null)}>
                <option value="">Ohne Kategorie</option>
                {known.map((category) => (
                  <option key={category.id} value={category.id}>
                    {category.name}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          {rowOpen ? (
            <div className="new-category-row" role="group" aria-label="Neue Kategorie">
              <input
                type="text"
                autoFocus
                aria-label="Kategorie-Name"
                placeholder="Kategorie-Name"
                value={categoryName}
                onChange={(event) => setCategoryName(event.target.value)}
                onKeyDown={onEnter(() => void makeCategory())}
              />
              <button
                type="button"
                className="button-primary"
                disabled={creatingCategory}
                data-testid="create-category"
                onClick={() => void makeCategory()}
              >
                Erstellen
              </button>
              <button
                type="button"
                className="button-secondary"
                aria-label="Neue Kategorie verwerfen"
                onClick={() => {
                  setRowOpen(false);
                  setCategoryName('');
                }}
              >
                ✕
              </button>
            </div>
          ) : (
            <button type="button" className="new-category-open" onClick={() => setRowOpen(true)}>
              + Neue Kategorie erstellen
            </button>
          )}
        </div>
        {error ? (
          <p className="channel-dialog-error" role="alert">
            {error}
          </p>
        ) : null}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="button-secondary" onClick={onClose}>
          Abbrechen
        </button>
        <button
          type="button"
          className="button-primary"
          data-testid="create-channel"
          disabled={creating || name.trim() === ''}
          onClick={() => void makeChannel()}
        >
          {creating ? 'Erstelle...' : 'Erstellen'}
        </button>
      </div>
    </DialogFrame>
  );
}

function PermissionsStep({
  channel,
  serverId,
  roles,
  onClose,
}: {
  channel: Channel;
  serverId: Id;
  roles: Role[];
  onClose: () => void;
}) {
  const title = `✅ #${channel.name} erstellt`;
  // A click beside the box would lose the chance to set the permissions, so only the buttons close it.
  return (
    <DialogFrame label={title} className="create-channel-dialog permissions-step" onClose={() => {}}>
      <header className="channel-dialog-header">
        <h2 className="dialog-title">{title}</h2>
        <button type="button" className="icon-button" aria-label="Schließen" onClick={onClose}>
          ✕
        </button>
      </header>
      <p className="channel-dialog-text" data-testid="create-channel-permissions">
        Du kannst jetzt direkt festlegen, welche Rollen diesen Kanal sehen oder darin schreiben dürfen — oder das später
        in den Kanal-Einstellungen erledigen.
      </p>
      <PermissionOverwriteEditor serverId={serverId} roles={roles} channel={channel} />
      <div className="dialog-buttons">
        <button type="button" className="button-primary" onClick={onClose}>
          Fertig
        </button>
      </div>
    </DialogFrame>
  );
}
