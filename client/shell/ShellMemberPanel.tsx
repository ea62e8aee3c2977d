// The member list as the main shell shows it: the selected server's members with their live presence,
// and the member context menu.
import { useStore } from 'zustand';
import { isOwner as ownsServer } from '../core/access';
import { useGatewayStore } from '../core/gatewayStore';
import type { Server } from '../core/records';
import { useSessionStore } from '../core/sessionStore';
import { MemberContextMenu } from './MemberContextMenu';
import { MemberPanel } from './MemberPanel';
import type { ShellStore } from './shellStore';

function ShellMemberMenu({ shell: store, server }: { shell: ShellStore; server: Server }) {
  const menu = useStore(store, (state) => state.memberMenu);
  const users = useStore(store, (state) => state.users);
  const roles = useStore(store, (state) => state.roles);
  const user = useSessionStore((state) => state.user);
  // A member who left since the right-click gets no menu.
  const member = menu ? users.find((entry) => entry.id === menu.subject) : undefined;
  if (!menu || !member) return null;
  const shell = () => store.getState();
  return (
    <MemberContextMenu
      x={menu.x}
      y={menu.y}
      member={member}
      serverId={server.id}
      roles={roles}
      isOwner={ownsServer(server, user)}
      isSelf={member.id === user?.id}
      onOpenProfile={() => shell().openProfile(member.id)}
      onSendMessage={() =>
        shell().selectDm({ id: member.id, username: member.username, avatar: member.avatar ?? null })
      }
      onRolesChanged={() => shell().reloadMembers()}
      onClose={() => shell().closeMemberMenu()}
    />
  );
}

export function ShellMemberPanel({ shell: store, server }: { shell: ShellStore; server: Server }) {
  const users = useStore(store, (state) => state.users);
  const channels = useStore(store, (state) => state.channels);
  const ownId = useSessionStore((state) => state.user?.id ?? null);
  const onlineUsers = useGatewayStore((state) => state.onlineUsers);
  const voiceStates = useGatewayStore((state) => state.voiceStates);
  const shell = () => store.getState();
  return (
    <>
      <MemberPanel
        users={users}
        ownId={ownId}
        onlineUsers={onlineUsers}
        voiceStates={voiceStates}
        server={server}
        channels={channels}
        onOpenProfile={(member) => shell().openProfile(member.id)}
        onMemberContextMenu={(event, member) =>
          shell().openMemberMenu({ x: event.clientX, y: event.clientY, subject: member.id })
        }
      />
      <ShellMemberMenu shell={store} server={server} />
    </>
  );
}
