import type { Server, User } from '../core/records';
import type { ServerSettingsCallbacks, ServerSettingsStore } from './serverSettingsStore';

/** What each of the dialog's own tabs is shown with. */
export interface OwnTabProps {
  store: ServerSettingsStore;
  server: Server;
  users: readonly User[];
  callbacks: ServerSettingsCallbacks;
  onClose: () => void;
}
