import { Suspense } from 'react';
import { useStore } from 'zustand';
import { lazyView } from '../../core/lazyView';
import { layoutStore, useLayoutStore } from '../../settings/layoutStore';
import { ResizeHandle } from '../ResizeHandle';
import type { ShellStore } from '../shellStore';
import { ServerChannels } from './ServerChannels';
import { ServerHeader } from './ServerHeader';
import { ShellVoiceMiniBar } from './ShellVoice';

// The conversation lists come with their first showing.
const ConversationList = lazyView(() => import('../ConversationList'), 'ConversationList');

/** The sidebar: the selected server's channels or the conversations, a width handle and the call's mini bar. */
export function Sidebar({ shell: store, side }: { shell: ShellStore; side: 'left' | 'right' }) {
  const sidebarMode = useStore(store, (state) => state.sidebarMode);
  const server = useStore(store, (state) => state.selectedServer);
  const width = useLayoutStore((state) => state.sidebarWidth);
  return (
    <aside className={`sidebar sidebar-${side}`} style={{ width }}>
      {sidebarMode === 'servers' && server ? (
        <>
          <ServerHeader shell={store} server={server} />
          <ServerChannels shell={store} server={server} side={side} />
        </>
      ) : sidebarMode === 'servers' ? (
        <p className="sidebar-empty">Wähle einen Server oder starte eine DM</p>
      ) : (
        <Suspense fallback={null}>
          <ConversationList shell={store} side={side} />
        </Suspense>
      )}
      <ResizeHandle
        width={width}
        direction={side === 'left' ? 1 : -1}
        edge={side === 'left' ? 'right' : 'left'}
        label="Sidebar-Breite"
        onResize={(next) => layoutStore.getState().set('sidebarWidth', next)}
      />
      <ShellVoiceMiniBar shell={store} side={side} />
    </aside>
  );
}
