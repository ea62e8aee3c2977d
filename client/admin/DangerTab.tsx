// The danger zone: deleting the server for good. Afterwards the whole page loads again.
import { confirmDialog } from '../shell/dialogs';
import type { OwnTabProps } from './ownTabProps';
import { reloadPage } from './reloadPage';

export function DangerTab({ store, server, onClose }: OwnTabProps) {
  const remove = async () => {
    const confirmed = await confirmDialog(
      `Wirklich "${server.name}" löschen? Das kann nicht rückgängig gemacht werden!`,
      { title: 'Server löschen', danger: true, confirmLabel: 'Löschen' },
    );
    if (!confirmed || !(await store.getState().deleteServer())) return;
    onClose();
    reloadPage();
  };

  return (
    <div className="ss-page">
      <h2>☠️ Gefahrenzone</h2>
      <section className="ss-section ss-danger-box">
        <h3>Server löschen</h3>
        <p>Diese Aktion ist unwiderruflich. Alle Kanäle, Nachrichten und Daten werden permanent gelöscht.</p>
        <button type="button" className="button-danger" onClick={() => void remove()}>
          🗑️ Server permanent löschen
        </button>
      </section>
    </div>
  );
}
