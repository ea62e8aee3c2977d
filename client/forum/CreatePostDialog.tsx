// "📋 Neuer Forum-Post": title, description and the forum's tags, in the order the user picks them.
import { useState } from 'react';
import { errorText } from '../core/errorText';
import type { ForumPost, ForumTag, Id } from '../core/records';
import { DialogFrame } from '../shell/DialogFrame';
import { createPost } from './forumRequests';
import { TagPill } from './TagPill';

export const TITLE_MAX = 150;

interface CreatePostDialogProps {
  channelId: Id;
  tags: readonly ForumTag[];
  onCreated: (post: ForumPost) => void;
  onClose: () => void;
}

export function CreatePostDialog({ channelId, tags, onCreated, onClose }: CreatePostDialogProps) {
  const [title, setTitle] = useState('');
  const [description, setDescription] = useState('');
  const [chosenTags, setChosenTags] = useState<Id[]>([]);
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState('');
  const ready = title.trim() !== '' && !creating;

  function toggleTag(tagId: Id) {
    setChosenTags((chosen) => (chosen.includes(tagId) ? chosen.filter((id) => id !== tagId) : [...chosen, tagId]));
  }

  async function create() {
    if (!ready) return;
    setError('');
    setCreating(true);
    try {
      const post = await createPost(channelId, {
        title: title.trim(),
        content: description.trim(),
        tagIds: chosenTags,
      });
      onCreated(post);
      onClose();
    } catch (failure) {
      setError(errorText(failure, 'Fehler beim Erstellen des Posts'));
      setCreating(false);
    }
  }

  return (
    <DialogFrame label="📋 Neuer Forum-Post" className="forum-create-dialog" onClose={onClose}>
      <h3 className="dialog-title">📋 Neuer Forum-Post</h3>
      <label className="forum-field">
        Titel
        <input
          className="dialog-input"
          autoFocus
          value={title}
          placeholder="Worum geht's?"
          onChange={(event) => setTitle(event.target.value.slice(0, TITLE_MAX))}
        />
      </label>
      <label className="forum-field">
        Beschreibung
        <textarea
          className="dialog-input"
          rows={5}
          value={description}
          placeholder="Details, Kontext, Fragen..."
          onChange={(event) => setDescription(event.target.value)}
        />
      </label>
      {tags.length > 0 ? (
        <div className="forum-field" role="group" aria-label="Tags">
          Tags
          <div className="forum-tag-row">
            {tags.map((tag) => (
              <TagPill key={tag.id} tag={tag} active={chosenTags.includes(tag.id)} onClick={() => toggleTag(tag.id)} />
            ))}
          </div>
        </div>
      ) : null}
      {error ? (
        <p className="forum-dialog-error" role="alert">
          {error}
        </p>
      ) : null}
      <div className="dialog-buttons">
        <button type="button" className="button-secondary" onClick={onClose}>
          Abbrechen
        </button>
        <button type="button" className="button-primary" disabled={!ready} onClick={() => void create()}>
          Erstellen
        </button>
      </div>
    </DialogFrame>
  );
}
