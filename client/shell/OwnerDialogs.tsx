// The owner's dialogs as the main shell shows them: the server settings with the tabs other features
// bring, the channel creation and a channel's settings. Loaded on the first opening of one of them, so the
// initial script does not carry them.
import { useStore } from 'zustand';
import { AuditLogTab } from '../admin/AuditLogTab';
import { AutoModTab } from '../admin/AutoModTab';
import { ChannelSettingsDialog } from '../admin/ChannelSettingsDialog';
import { CreateChannelDialog } from '../admin/CreateChannelDialog';
import { PermissionOverwriteEditor } from '../admin/PermissionOverwriteEditor';
import { ReactionRolesTab } from '../admin/ReactionRolesTab';
import { EMOJI_TAB, ServerMediaTab, STICKER_TAB } from '../admin/ServerMediaTab';
import {
  ServerSettingsDialog,
  type ServerSettingsTabContents,
  type ServerSettingsTabProps,
} from '../admin/ServerSettingsDialog';
import { WebhooksTab } from '../admin/WebhooksTab';
import type { Server } from '../core/records';
import type { ShellStore } from './shellStore';

/** The channel permissions of the whole server: the editor chooses the channel itself. */
function ChannelPermissionsTab({ server, roles }: ServerSettingsTabProps) {
  return <PermissionOverwriteEditor serverId={server.id} roles={roles} />;
}

function EmojisTab({ server }: ServerSettingsTabProps) {
  return <ServerMediaTab serverId={server.id} tab={EMOJI_TAB} />;
}

function StickersTab({ server }: ServerSettingsTabProps) {
  return <ServerMediaTab serverId={server.id} tab={STICKER_TAB} />;
}

function ServerWebhooksTab({ server }: ServerSettingsTabProps) {
  return <WebhooksTab serverId={server.id} />;
}

function ServerAuditLogTab({ server }: ServerSettingsTabProps) {
  return <AuditLogTab serverId={server.id} />;
}

function ServerReactionRolesTab({ server, roles }: ServerSettingsTabProps) {
  return <ReactionRolesTab serverId={server.id} roles={roles} />;
}

function ServerAutoModTab({ server }: ServerSettingsTabProps) {
  return <AutoModTab serverId={server.id} />;
}

export const SERVER_SETTINGS_TAB_CONTENTS: ServerSettingsTabContents = {
  channels_perms: ChannelPermissionsTab,
  webhooks: ServerWebhooksTab,
  audit: ServerAuditLogTab,
  emojis: EmojisTab,
  stickers: StickersTab,
  'reaction-roles': ServerReactionRolesTab,
  automod: ServerAutoModTab,
};

export function ServerSettingsHost({ shell: store, server }: { shell: ShellStore; server: Server }) {
  const users = useStore(store, (state) => state.users);
  const shell = () => store.getState();
  return (
    <ServerSettingsDialog
      server={server}
      users={users}
      contents={SERVER_SETTINGS_TAB_CONTENTS}
      onClose={() => shell().closeServerSettings()}
      onUpdate={(changed) => shell().mergeServer(changed)}
      onRefresh={() => void shell().reloadServers()}
    />
  );
}

export function ChannelCreationHost({ shell: store, server }: { shell: ShellStore; server: Server }) {
  const categories = useStore(store, (state) => state.categories);
  const roles = useStore(store, (state) => state.roles);
  const shell = () => store.getState();
  return (
    <CreateChannelDialog
      serverId={server.id}
      categories={categories}
      roles={roles}
      onChannelCreated={(channel) => shell().addChannel(channel)}
      onCategoryCreated={(category) => shell().addCategory(category)}
      onClose={() => shell().closeChannelCreation()}
    />
  );
}

export function ChannelSettingsHost({ shell: store, server }: { shell: ShellStore; server: Server }) {
  const channel = useStore(store, (state) => state.channelSettings);
  const roles = useStore(store, (state) => state.roles);
  if (!channel) return null;
  const shell = () => store.getState();
  return (
    <ChannelSettingsDialog
      key={channel.id}
      serverId={server.id}
      channel={channel}
      roles={roles}
      onUpdate={(changed) => shell().updateChannel(changed)}
      onClose={() => shell().closeChannelSettings()}
    />
  );
}
