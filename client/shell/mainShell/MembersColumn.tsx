import { Suspense } from 'react';
import { useStore } from 'zustand';
import { lazyView } from '../../core/lazyView';
import { layoutStore, useLayoutStore } from '../../settings/layoutStore';
import { ResizeHandle } from '../ResizeHandle';
import type { ShellStore } from '../shellStore';

// The member list with its menu and the owner's moderation comes with the first selected server.
const ShellMemberPanel = lazyView(() => import('../ShellMemberPanel'), 'ShellMemberPanel');

/** The selected server's members beside the chat area, with a width handle on the side facing it. */
export function MembersColumn({ shell: store, side }: { shell: ShellStore; side: 'left' | 'right' }) {
  const server = useStore(store, (state) => state.selectedServer);
  const visible = useStore(store, (state) => state.membersVisible);
  const width = useLayoutStore((state) => state.membersWidth);
  if (!server || !visible) return null;
  return (
    <aside className={`member-panel member-panel-${side}`} style={{ width }} aria-label="Mitglieder">
      <Suspense fallback={null}>
        <ShellMemberPanel shell={store} server={server} />
      </Suspense>
      <ResizeHandle
        width={width}
        direction={side === 'left' ? 1 : -1}
        edge={side === 'left' ? 'right' : 'left'}
        label="Mitglieder-Breite"
        onResize={(next) => layoutStore.getState().set('membersWidth', next)}
      />
    </aside>
  );
}
