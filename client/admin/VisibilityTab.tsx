// The visibility tab: whether the server is listed in the server discovery.
import type { OwnTabProps } from './ownTabProps';

export function VisibilityTab({ store, server, callbacks }: OwnTabProps) {
  const isPublic = Boolean(server.is_public);
  return (
    <div className="ss-page">
      <h2>Server-Sichtbarkeit</h2>
      <section className="ss-section ss-toggle-row">
        <div>
          <div className="ss-toggle-title">🌐 Öffentlicher Server</div>
          <div className="ss-muted ss-small">Erscheint in der Server-Entdeckung und kann von jedem gefunden werden</div>
        </div>
        <button
          type="button"
          aria-pressed={isPublic}
          className={`ss-visibility${isPublic ? ' on' : ''}`}
          onClick={() => void store.getState().toggleVisibility(server, callbacks)}
        >
          {isPublic ? '● Öffentlich' : '○ Privat'}
        </button>
      </section>
    </div>
  );
}
