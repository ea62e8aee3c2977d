// The server settings of the server's owner: a tab list beside the open tab. The dialog fills its own
// tabs; every other tab comes from the feature that owns it and is listed only when its view is given.
import { useEffect, useState, type ComponentType } from 'react';
import { useStore } from 'zustand';
import type { Role, Server, User } from '../core/records';
import { DialogFrame } from '../shell/DialogFrame';
import { BansTab } from './BansTab';
import { CategoriesTab } from './CategoriesTab';
import { DangerTab } from './DangerTab';
import { InvitesTab } from './InvitesTab';
import { MembersTab } from './MembersTab';
import { OverviewTab } from './OverviewTab';
import { RolesTab } from './RolesTab';
import './serverSettings.css';
import { createServerSettingsStore, type ServerSettingsCallbacks } from './serverSettingsStore';
import {
  isOwnServerSettingsTab,
  listedServerSettingsTabs,
  type OwnServerSettingsTabId,
  type ServerSettingsTabId,
} from './serverSettingsTabs';
import type { OwnTabProps } from './ownTabProps';
import { VisibilityTab } from './VisibilityTab';

/** What a tab given from outside is shown with. */
export interface ServerSettingsTabProps {
  server: Server;
  /** The server's roles as the dialog loaded them. */
  roles: Role[];
}

/** The views of the tabs other features own; the dialog's own tabs always show its own views. */
export type ServerSettingsTabContents = Partial<Record<ServerSettingsTabId, ComponentType<ServerSettingsTabProps>>>;

export interface ServerSettingsDialogProps extends ServerSettingsCallbacks {
  server: Server;
  /** The open server's loaded members. */
  users: readonly User[];
  onClose: () => void;
  contents: ServerSettingsTabContents;
}

const OWN_TABS: Record<OwnServerSettingsTabId, ComponentType<OwnTabProps>> = {
  overview: OverviewTab,
  roles: RolesTab,
  members: MembersTab,
  categories: CategoriesTab,
  invites: InvitesTab,
  visibility: VisibilityTab,
  bans: BansTab,
  danger: DangerTab,
};

export function ServerSettingsDialog({
  server,
  users,
  onClose,
  onUpdate,
  onRefresh,
  contents,
}: ServerSettingsDialogProps) {
  const [store] = useState(() => createServerSettingsStore(server));
  const tab = useStore(store, (state) => state.tab);
  const roles = useStore(store, (state) => state.roles);

  useEffect(() => {
    void store.getState().loadRoles();
    return () => store.getState().dispose();
  }, [store]);

  const listed = listedServerSettingsTabs((id) => Boolean(contents[id]));
  const open = listed.find((entry) => entry.id === tab) ?? listed[0];
  const Own = open && isOwnServerSettingsTab(open.id) ? OWN_TABS[open.id] : undefined;
  const Given = open && !Own ? contents[open.id] : undefined;

  return (
    <DialogFrame label="Server-Einstellungen" className="server-settings-dialog" onClose={onClose}>
      <nav className="ss-nav">
        <div className="ss-server-name">{server.name}</div>
        <div className="ss-tabs" role="tablist" aria-orientation="vertical">
          {listed.map((entry) => (
            <button
              key={entry.id}
              type="button"
              role="tab"
              aria-selected={entry.id === open?.id}
              className={`ss-tab${entry.id === open?.id ? ' active' : ''}${entry.id === 'danger' ? ' danger' : ''}`}
              onClick={() => store.getState().openTab(entry.id)}
            >
              {entry.label}
            </button>
          ))}
        </div>
        <button type="button" className="ss-close" onClick={onClose}>
          ✕ Schließen (ESC)
        </button>
      </nav>
      <section className="ss-content" role="tabpanel" aria-label={open?.label}>
        {Own ? (
          <Own store={store} server={server} users={users} callbacks={{ onUpdate, onRefresh }} onClose={onClose} />
        ) : null}
        {Given ? <Given server={server} roles={roles} /> : null}
      </section>
    </DialogFrame>
  );
}
