// The signed-in view at "/app": opens the gateway, loads the user's lists, holds the selection and lays
// out the top bar, the sidebar and the chat area. Every part subscribes to the fields it shows, so a
// change in one part (a keystroke in the composer) renders only that part.
import { useEffect, useState, type DragEvent } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { useStore } from 'zustand';
import { CHAT_EVENTS, createChatStore, type ChatStore } from '../chat/chatStore';
import { Lightbox } from '../chat/content';
import { requestNotificationPermissionOnce } from '../core/desktopNotification';
import { onGatewayEvent } from '../core/gatewayEvents';
import { gatewayStore } from '../core/gatewayStore';
import { sessionStore, useSessionStore } from '../core/sessionStore';
import { unreadStore, windowTitle } from '../core/unreadStore';
import { useLayoutStore } from '../settings/layoutStore';
import { ConnectionBar } from './ConnectionBar';
import { DialogHost } from './dialogs';
import { MembersColumn } from './mainShell/MembersColumn';
import { ShellChatArea } from './mainShell/ShellChatArea';
import { ShellDiscovery } from './mainShell/ShellDiscovery';
import { ShellDmDialogs } from './mainShell/ShellDmDialogs';
import { ShellEvents } from './mainShell/ShellEvents';
import { ShellMenus } from './mainShell/ShellMenus';
import { ShellOwnerDialogs } from './mainShell/ShellOwnerDialogs';
import { ShellProfile } from './mainShell/ShellProfile';
import { ShellQuickSwitcher } from './mainShell/ShellQuickSwitcher';
import { ShellSearchViews } from './mainShell/ShellSearchViews';
import { ShellSettings } from './mainShell/ShellSettings';
import { ShellTopBar } from './mainShell/ShellTopBar';
import { leaveVoice, ShellVoiceMiniBar } from './mainShell/ShellVoice';
import { Sidebar } from './mainShell/Sidebar';
import { useTheme } from './mainShell/useTheme';
import { messageLinkTarget } from './messageLinkTarget';
import { createShellStore, SHELL_EVENTS, type ShellStore } from './shellStore';
import { ToastHost } from './toasts';
import { UserPanel } from './UserPanel';
import './shell.css';

interface Stores {
  shell: ShellStore;
  chat: ChatStore;
}

/** The shell's store and the chat's beside it, once per mount. */
function useStoresOnce(): Stores {
  const [stores] = useState(() => {
    const shell = createShellStore();
    return { shell, chat: createChatStore(shell) };
  });
  return stores;
}

/** Starts the shell once per mount: gateway, loads, window events, title, notification permission. */
function useShellLifecycle({ shell: store, chat }: Stores) {
  useEffect(() => {
    const token = sessionStore.getState().token;
    if (token) store.getState().startUp(token);
    requestNotificationPermissionOnce();

    const stops = [
      ...SHELL_EVENTS.map((name) =>
        onGatewayEvent(name, (detail) => store.getState().onGatewayEvent(name, detail as never)),
      ),
      ...CHAT_EVENTS.map((name) =>
        onGatewayEvent(name, (detail) => chat.getState().onGatewayEvent(name, detail as never)),
      ),
      // A refused join ends the session it may have started, and the presence with it, so that
      // choosing the channel again asks anew.
      onGatewayEvent('voice_join_error', () => leaveVoice(store)),
    ];
    const stopAuth = gatewayStore.subscribe((state, previous) => {
      if (state.authenticated && !previous.authenticated) store.getState().joinPending();
    });
    const showTitle = () => {
      document.title = windowTitle(unreadStore.getState());
    };
    showTitle();
    const stopTitle = unreadStore.subscribe((state, previous) => {
      if (state.unreadChannels !== previous.unreadChannels || state.unreadDms !== previous.unreadDms) showTitle();
    });
    const slowmode = setInterval(() => chat.getState().tickSlowmode(), 1000);

    return () => {
      for (const stop of stops) stop();
      stopAuth();
      stopTitle();
      clearInterval(slowmode);
    };
  }, [store, chat]);
}

/** Opened from a message link: once the servers are loaded, jump to its message. */
function useMessageLinkJump({ shell: store, chat }: Stores) {
  const location = useLocation();
  const navigate = useNavigate();
  const [target] = useState(() => messageLinkTarget(location.state));
  useEffect(() => {
    if (!target) return;
    // A reload of the page shows the app without jumping again.
    void navigate('/app', { replace: true, state: null });
    const jump = () => void chat.getState().jumpToMessage(target.serverId, target.channelId, target.messageId);
    if (store.getState().servers.length > 0) {
      jump();
      return;
    }
    const stop = store.subscribe((state, previous) => {
      if (state.servers === previous.servers) return;
      stop();
      jump();
    });
    return stop;
  }, [store, chat, target, navigate]);
}

export function MainShell() {
  const stores = useStoresOnce();
  const { shell: store, chat } = stores;
  useShellLifecycle(stores);
  useMessageLinkJump(stores);
  const theme = useTheme();
  const sidebarSide = useLayoutStore((state) => state.sidebarPosition);
  const membersSide = useLayoutStore((state) => state.membersPosition);
  const topbarPosition = useLayoutStore((state) => state.topbarPosition);
  const user = useSessionStore((state) => state.user);
  const userPanelOpen = useStore(store, (state) => state.userPanelOpen);
  // A dropped file goes to the composer, which only the chat area of a channel or conversation has.
  const composerShown = useStore(
    store,
    (state) =>
      state.activeVoiceChannel === null &&
      (state.selectedDm !== null || (state.selectedChannel !== null && state.selectedChannel.type !== 'forum')),
  );
  const [dragging, setDragging] = useState(false);

  useEffect(() => {
    function onKeyDown(event: KeyboardEvent) {
      if (event.key === 'Escape') {
        store.getState().closeOnEscape();
        chat.getState().closeOnEscape();
      } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        store.getState().openQuickSwitcher();
      } else if ((event.ctrlKey || event.metaKey) && event.key === ',') {
        event.preventDefault();
        store.getState().openSettings();
      }
    }
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [store, chat]);

  function onDragOver(event: DragEvent) {
    if (!composerShown || !event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    setDragging(true);
  }
  function onDrop(event: DragEvent) {
    if (!dragging) return;
    event.preventDefault();
    setDragging(false);
    const file = event.dataTransfer.files[0];
    if (file) chat.getState().attachFile(file);
  }

  const topBar = <ShellTopBar shell={store} />;
  return (
    <div
      className={theme.classes.join(' ')}
      onClick={() => {
        store.getState().closeOnClick();
        chat.getState().closeOnClick();
      }}
      onDragOver={onDragOver}
      onDragLeave={(event) => event.currentTarget === event.target && setDragging(false)}
      onDrop={onDrop}
    >
      {topbarPosition === 'top' ? topBar : null}
      <ConnectionBar />
      {userPanelOpen ? <UserPanel user={user} onOpenSettings={() => store.getState().openSettings()} /> : null}
      <div className="shell-body">
        {sidebarSide === 'left' ? <Sidebar shell={store} side="left" /> : null}
        {membersSide === 'left' ? <MembersColumn shell={store} side="left" /> : null}
        <ShellChatArea shell={store} chat={chat} />
        {membersSide === 'right' ? <MembersColumn shell={store} side="right" /> : null}
        {sidebarSide === 'right' ? <Sidebar shell={store} side="right" /> : null}
      </div>
      {/* Without a sidebar the bar takes its own row below the chat, never over the composer. */}
      {sidebarSide === 'hidden' ? <ShellVoiceMiniBar shell={store} side="left" /> : null}
      {topbarPosition === 'bottom' ? topBar : null}

      <ShellMenus shell={store} />
      <ShellQuickSwitcher shell={store} />
      <ShellSearchViews shell={store} chat={chat} />
      <ShellSettings shell={store} />
      <ShellOwnerDialogs shell={store} />
      <ShellDmDialogs shell={store} />
      <ShellEvents shell={store} />
      <ShellDiscovery shell={store} />
      {dragging ? <div className="file-drop-overlay">📎 Datei hier ablegen</div> : null}
      <ShellProfile shell={store} />
      <Lightbox />
      <DialogHost />
      <ToastHost />
    </div>
  );
}
