// "📅 Server-Events": the selected server's events with the interest of the signed-in user as the backend
// keeps it, a creation form and, for an event's creator and the server's owner, its deletion.
// Cancellations arrive live.
import { useEffect, useRef, useState } from 'react';
import { errorText } from '../core/errorText';
import { onGatewayEvent } from '../core/gatewayEvents';
import type { Channel, Id, Server, User } from '../core/records';
import { confirmDialog } from '../shell/dialogs';
import { showToast } from '../shell/toasts';
import { useDialogFocus } from '../shell/useDialogFocus';
import { EMPTY_FIELDS, EventForm, type EventFields } from './EventForm';
import { createEvent, deleteEvent, listEvents, setInterest, type ServerEvent } from './eventRequests';
import { calendarTile, countOf, localInputToIso, timeLine } from './eventTexts';
import './events.css';

export interface ServerEventsViewProps {
  server: Pick<Server, 'id' | 'owner_id'>;
  channels: readonly Channel[];
  currentUser: Pick<User, 'id'> | null;
  onClose: () => void;
}

export function ServerEventsView({ server, channels, currentUser, onClose }: ServerEventsViewProps) {
  const serverId = server.id;
  const [events, setEvents] = useState<ServerEvent[]>([]);
  const [formOpen, setFormOpen] = useState(false);
  const box = useDialogFocus(onClose);
  const [fields, setFields] = useState<EventFields>(EMPTY_FIELDS);
  // The events whose interest is being changed: a second click before the answer would count twice.
  const changing = useRef(new Set<Id>());

  useEffect(() => {
    let current = true;
    listEvents(serverId).then(
      (loaded) => {
        if (current) setEvents(Array.isArray(loaded) ? loaded : []);
      },
      () => {
        if (current) setEvents([]);
      },
    );
    const stop = onGatewayEvent('event_cancelled', (detail) => {
      if (detail.serverId !== serverId) return;
      setEvents((list) => list.filter((event) => event.id !== detail.eventId));
    });
    return () => {
      current = false;
      stop();
    };
  }, [serverId]);

  async function create() {
    if (fields.name === '' || fields.start_time === '') return;
    try {
      const created = await createEvent(serverId, {
        name: fields.name,
        description: fields.description,
        start_time: localInputToIso(fields.start_time),
        end_time: fields.end_time ? localInputToIso(fields.end_time) : null,
        channel_id: fields.channel_id,
      });
      setEvents((list) => [...list, created]);
      setFormOpen(false);
      setFields(EMPTY_FIELDS);
    } catch (failure) {
      showToast(errorText(failure, 'Fehler beim Erstellen'), 'error');
    }
  }

  async function toggleInterest(event: ServerEvent) {
    if (changing.current.has(event.id)) return;
    const marked = event.interested_by_me === true;
    changing.current.add(event.id);
    try {
      await setInterest(serverId, event.id, !marked);
    } catch {
      return;
    } finally {
      changing.current.delete(event.id);
    }
    setEvents((list) =>
      list.map((each) =>
        each.id === event.id && (each.interested_by_me === true) === marked
          ? {
              ...each,
              interested_by_me: !marked,
              participant_count: countOf(each.participant_count) + (marked ? -1 : 1),
            }
          : each,
      ),
    );
  }

  async function remove(event: ServerEvent) {
    const confirmed = await confirmDialog('Event wirklich löschen?', {
      title: 'Event löschen',
      danger: true,
      confirmLabel: 'Löschen',
    });
    if (!confirmed) return;
    try {
      await deleteEvent(serverId, event.id);
      setEvents((list) => list.filter((each) => each.id !== event.id));
    } catch (failure) {
      showToast(errorText(failure, 'Fehler beim Löschen'), 'error');
    }
  }

  const mayDelete = (event: ServerEvent) =>
    currentUser !== null && (event.creator_id === currentUser.id || server.owner_id === currentUser.id);

  return (
    <div className="events-overlay" onClick={onClose}>
      <div
        ref={box}
        className="events-modal"
        role="dialog"
        aria-modal="true"
        tabIndex={-1}
        aria-label="Server-Events"
        onClick={(event) => event.stopPropagation()}
      >
        <header className="events-header">
          <h3>📅 Server-Events</h3>
          <button type="button" className="button-primary" onClick={() => setFormOpen((open) => !open)}>
            + Event erstellen
          </button>
          <button type="button" className="icon-button" aria-label="Schließen" onClick={onClose}>
            ✕
          </button>
        </header>
        {formOpen ? (
          <EventForm
            fields={fields}
            channels={channels.filter((channel) => channel.type === 'text')}
            onChange={setFields}
            onCreate={() => void create()}
            onCancel={() => setFormOpen(false)}
          />
        ) : null}
        <ul className="events-list" aria-label="Events">
          {events.length === 0 ? <li className="events-empty">Keine Events geplant</li> : null}
          {events.map((event) => {
            const tile = calendarTile(event.start_time);
            const marked = event.interested_by_me === true;
            return (
              <li key={event.id} className="events-row" data-event-id={event.id}>
                <div className="events-tile" aria-hidden="true">
                  <span className="events-tile-month">{tile.month}</span>
                  <span className="events-tile-day">{tile.day}</span>
                </div>
                <div className="events-body">
                  <strong className="events-name">{event.name}</strong>
                  <span className="events-time">{timeLine(event.start_time, event.end_time)}</span>
                  {event.description ? <p className="events-description">{event.description}</p> : null}
                  <span className="events-count">👥 {countOf(event.participant_count)} interessiert</span>
                </div>
                <div className="events-actions">
                  <button
                    type="button"
                    className={marked ? 'button-primary' : 'button-secondary'}
                    aria-pressed={marked}
                    onClick={() => void toggleInterest(event)}
                  >
                    {marked ? '✓ Interessiert' : 'Interessiert'}
                  </button>
                  {mayDelete(event) ? (
                    <button
                      type="button"
                      className="icon-button"
                      title="Event löschen"
                      aria-label="Event löschen"
                      onClick={() => void remove(event)}
                    >
                      🗑️
                    </button>
                  ) : null}
                </div>
              </li>
            );
          })}
        </ul>
      </div>
    </div>
  );
}
