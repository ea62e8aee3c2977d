import type { SignedUp } from '../browser/support/community';
import { SERVER_ORIGIN } from '../browser/support/server';

// The script the test build of the desktop host runs in its page after every load. It signs the member in,
// opens the server and joins the voice channel through the client's own views, reports "joined", and then
// does what the test's PageCommands ask (read from the conductor's profile), one command at a time:
//
//   share monitor   the stream button, through the client's own native share   → "seated <status>", "sharing"
//   unshare         the stream button again                                     → "not sharing"
//   share <xid>     the bridge's start_screenshare for one X11 window            → "ingress …", "started …"
//   camera          the camera button, once the room is connected               → "camera on"
//   heard           what arrived of the room's sound so far                     → "heard <InboundSound JSON>"
//   close           closes the host's window
//
// A failure is reported as "error <stack>". The page runs this script after the client has loaded, so the
// client's test look into the voice session is not there; what the room sends is read from the page's own
// peer connections, which the kit opens only at the first voice action, after this script has run.

/** What the host's page received of the room's sound: all inbound audio streams together. */
export interface InboundSound {
  bytesReceived: number;
  totalAudioEnergy: number;
}

interface HostPageValues {
  token: string;
  user: string;
  serverName: string;
  channelId: string;
  channelName: string;
  commands: string;
  api: string;
}

declare global {
  /** The test build's binding to the host. */
  function kestrunTest(payload: string): void;
}

interface HostBridge {
  invoke(command: string, argument: unknown): Promise<unknown>;
}

function hostPage(given: HostPageValues): void {
  const hostTest = (op: string, fields: Record<string, unknown>) => kestrunTest(JSON.stringify({ op, ...fields }));
  const log = (text: string) => hostTest('log', { text });
  const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
  const waitFor = async <T>(check: () => T | null | undefined | false, what: string): Promise<T> => {
    for (let i = 0; i < 600; i += 1) {
      const value = check();
      if (value) return value;
      await sleep(100);
    }
    throw new Error(
      `Zeitüberschreitung: ${what}; die Seite ${location.href} zeigt: ${document.body.innerText.slice(0, 400)}`,
    );
  };
  let lastCommand = 0;
  const nextCommand = async (): Promise<string[]> => {
    for (;;) {
      const text = await fetch(given.commands, { headers: { Authorization: 'Bearer ' + given.token } })
        .then((answer) => answer.json() as Promise<{ bio?: string }>)
        .then((profile) => profile.bio ?? '')
        .catch(() => '');
      const [number, ...words] = text.split(' ');
      if (Number(number) > lastCommand) {
        lastCommand = Number(number);
        return words;
      }
      await sleep(200);
    }
  };

  const connections: RTCPeerConnection[] = [];
  const Original = window.RTCPeerConnection;
  window.RTCPeerConnection = class extends Original {
    constructor(configuration?: RTCConfiguration) {
      super(configuration);
      connections.push(this);
    }
  };
  const heard = async (): Promise<InboundSound> => {
    const sound = { bytesReceived: 0, totalAudioEnergy: 0 };
    for (const connection of connections) {
      (await connection.getStats()).forEach((stat: Record<string, unknown>) => {
        if (stat.type !== 'inbound-rtp' || stat.kind !== 'audio') return;
        sound.bytesReceived += Number(stat.bytesReceived ?? 0);
        sound.totalAudioEnergy += Number(stat.totalAudioEnergy ?? 0);
      });
    }
    return sound;
  };

  const run = async () => {
    if (location.origin !== 'https://kestrun.invalid') return;
    if (localStorage.getItem('kestrun_token') !== given.token) {
      localStorage.setItem('kestrun_token', given.token);
      localStorage.setItem('kestrun_user', given.user);
      localStorage.setItem(
        'kestrun_video_settings',
        JSON.stringify({ screenQuality: '720p', screenWidth: 1280, screenHeight: 720, screenFps: 30 }),
      );
      location.href = '/app';
      return;
    }
    const button = (testId: string) => document.querySelector<HTMLElement>(`[data-testid="${testId}"]`);
    const serverButton = await waitFor(
      () => document.querySelector<HTMLElement>('button[aria-label=' + JSON.stringify(given.serverName) + ']'),
      'server',
    );
    serverButton.click();
    const channel = await waitFor(
      () =>
        [...document.querySelectorAll<HTMLElement>('.channel-name')].find(
          (name) => name.textContent === given.channelName,
        ),
      'voice channel',
    );
    channel.click();
    await waitFor(
      () => document.querySelector(`[data-testid="voice-view"][data-channel-id="${given.channelId}"]`),
      'voice view',
    );
    log('joined');
    // The backend seats the member once the client has entered the room; until then it refuses the ingress.
    const ingress = async (): Promise<{ status: number; whipUrl?: string; bearerToken?: string }> => {
      for (let i = 0; ; i += 1) {
        const answer = await fetch(given.api + '/voice/screenshare-ingress', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + given.token },
          body: JSON.stringify({ channelId: given.channelId }),
        });
        if (answer.status !== 403 || i === 150) {
          return { status: answer.status, ...((await answer.json()) as { whipUrl?: string; bearerToken?: string }) };
        }
        await sleep(200);
      }
    };
    const labelOf = (testId: string) => button(testId)?.textContent ?? '';
    for (;;) {
      const [command, value] = await nextCommand();
      if (command === 'share' && value === 'monitor') {
        // As a member would: the stream button, through the client's own native share.
        const { status } = await ingress(); // waits until the backend has the member seated
        log('seated ' + status);
        button('voice-stream')!.click();
        await waitFor(() => labelOf('voice-stream').includes('Stopp'), 'stream button on');
        log('sharing');
      } else if (command === 'unshare') {
        button('voice-stream')!.click();
        await waitFor(() => labelOf('voice-stream').includes('Stream'), 'stream button off');
        log('not sharing');
      } else if (command === 'share') {
        const { status, whipUrl, bearerToken } = await ingress();
        log('ingress ' + status + ' ' + whipUrl);
        const window_ = { captureType: 'window', hwnd: Number(value), monitorIndex: 0 };
        const size = { width: 640, height: 360, fps: 15, bitrateKbps: 900 };
        const bridge = (window as unknown as { __HOST_BRIDGE__: HostBridge }).__HOST_BRIDGE__;
        const started = await bridge.invoke('start_screenshare', { whipUrl, bearerToken, ...window_, ...size });
        log('started ' + JSON.stringify(started));
      } else if (command === 'camera') {
        await waitFor(() => labelOf('voice-status').includes('Verbunden'), 'room connected');
        button('voice-camera')!.click();
        await waitFor(() => labelOf('voice-camera').includes('Kamera AN'), 'camera button on');
        log('camera on');
      } else if (command === 'heard') {
        log('heard ' + JSON.stringify(await heard()));
      } else if (command === 'close') {
        hostTest('close', {});
      }
    }
  };
  run().catch((error: unknown) =>
    log('error ' + (error instanceof Error && error.stack ? error.stack : String(error))),
  );
}

/** The host's page script for `member`, who joins `channel` of the server named `serverName`. */
export function hostPageScript(
  member: SignedUp,
  serverName: string,
  channel: { id: string; name: string },
  commands: string,
): string {
  const values: HostPageValues = {
    token: member.token,
    user: JSON.stringify(member.user),
    serverName,
    channelId: channel.id,
    channelName: channel.name,
    commands,
    api: `${SERVER_ORIGIN}/api`,
  };
  return `(${hostPage.toString()})(${JSON.stringify(values)});\n`;
}
