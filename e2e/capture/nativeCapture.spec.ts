import { expect, test, type Browser, type Page } from '@playwright/test';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { channelsOf, createServer, joinServer, type SignedUp } from '../browser/support/community';
import { repoRoot } from '../browser/support/playwrightSetup';
import { registerThroughApi } from '../browser/support/server';
import {
  captureBinary,
  childrenRunning,
  DesktopHost,
  hostBinary,
  PageCommands,
  startSound,
  startXvfb,
  windowId,
  type Background,
} from './desktop';
import { hostPageScript } from './hostPage';

// A member shares the screen from the desktop host: the host's own client signs in, joins the voice
// channel and shares through its stream button, which obtains the screen-share ingress from the backend
// and starts the native capture through the bridge (a window share calls the bridge directly). Another member, in Chromium, receives the "<user id>-screen" participant's video and the tone
// that plays on the host's desktop; stopping the share removes both and ends the capture program.

interface ScreenVideo {
  framesDecoded: number;
  frameWidth: number;
  frameHeight: number;
}

async function openApp(browser: Browser, user: SignedUp): Promise<Page> {
  const context = await browser.newContext({ permissions: ['microphone'] });
  await context.addInitScript(
    ({ token, record }) => {
      localStorage.setItem('kestrun_token', token);
      localStorage.setItem('kestrun_user', record);
      (window as unknown as { __KESTRUN_TEST__: boolean }).__KESTRUN_TEST__ = true;
      // Every received track with the id of its stream ("<participant sid>|<track sid>" on this voice server),
      // so that the test can find the screen companion's sound among the room's audio.
      const received: { streamId: string; track: MediaStreamTrack }[] = [];
      (window as unknown as { __receivedTracks: typeof received }).__receivedTracks = received;
      const Original = window.RTCPeerConnection;
      window.RTCPeerConnection = class extends Original {
        constructor(configuration?: RTCConfiguration) {
          super(configuration);
          this.addEventListener('track', (event) =>
            received.push({ streamId: event.streams[0]?.id ?? '', track: event.track }),
          );
        }
      };
    },
    { token: user.token, record: JSON.stringify(user.user) },
  );
  const page = await context.newPage();
  await page.goto('/app');
  await expect(page.getByText('Wähle einen Kanal oder starte eine Unterhaltung')).toBeVisible();
  return page;
}

/** What `page` decodes of `owner`'s screen stream, or undefined while it has none. */
function screenVideo(page: Page, owner: string): Promise<ScreenVideo | undefined> {
  return page.evaluate(async (id) => {
    const track = window.__kestrunVoice!.state().screenStreams.get(id) as
      { getRTCStatsReport(): Promise<RTCStatsReport | undefined> } | undefined;
    if (!track) return undefined;
    const video = { framesDecoded: 0, frameWidth: 0, frameHeight: 0 };
    (await track.getRTCStatsReport())?.forEach((stat: Record<string, unknown>) => {
      if (stat.type !== 'inbound-rtp' || stat.kind !== 'video') return;
      video.framesDecoded = Number(stat.framesDecoded ?? 0);
      video.frameWidth = Number(stat.frameWidth ?? 0);
      video.frameHeight = Number(stat.frameHeight ?? 0);
    });
    return video;
  }, owner);
}

/** RMS of half a second of the sound that arrives with `owner`'s screen stream (same participant). */
function screenSoundLevel(page: Page, owner: string): Promise<number> {
  return page.evaluate(async (id) => {
    const video = window.__kestrunVoice!.state().screenStreams.get(id);
    const received = (window as unknown as { __receivedTracks: { streamId: string; track: MediaStreamTrack }[] })
      .__receivedTracks;
    const videoStream = received.find((entry) => video?.sid && entry.streamId.endsWith(`|${video.sid}`));
    if (!videoStream) throw new Error('the screen video has no stream of its own');
    const participant = videoStream.streamId.split('|')[0];
    const audio = received.find(
      (entry) => entry.track.kind === 'audio' && entry.streamId.startsWith(`${participant}|`),
    );
    if (!audio) throw new Error('no sound arrived with the screen');
    const context = new AudioContext();
    const analyser = context.createAnalyser();
    context.createMediaStreamSource(new MediaStream([audio.track])).connect(analyser);
    await new Promise((resolve) => setTimeout(resolve, 500));
    const samples = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(samples);
    await context.close();
    return Math.sqrt(samples.reduce((sum, sample) => sum + sample * sample, 0) / samples.length);
  }, owner);
}

/** `owner`'s screen reaches `page` at `size` and keeps coming: more than `frames` decoded in two seconds. */
async function expectFramesOf(page: Page, owner: string, size: [number, number], frames: number) {
  await expect
    .poll(async () => (await screenVideo(page, owner))?.framesDecoded ?? 0, { timeout: 45_000 })
    .toBeGreaterThan(0);
  const first = (await screenVideo(page, owner))!;
  await page.waitForTimeout(2000);
  const later = (await screenVideo(page, owner))!;
  expect(later.framesDecoded - first.framesDecoded).toBeGreaterThan(frames);
  expect([later.frameWidth, later.frameHeight]).toEqual(size);
}

test('a native screen share from the desktop host reaches the other members with its sound', async ({
  browser,
  request,
}) => {
  expect(existsSync(captureBinary), `kestrun-capture is not built beside ${hostBinary}`).toBe(true);
  const [sharer, viewer] = [await registerThroughApi(request), await registerThroughApi(request)];
  const server = await createServer(request, sharer, `Bildschirm ${sharer.username}`);
  await joinServer(request, viewer, server.invite_code);
  const voice = (await channelsOf(request, sharer, server.id)).find((channel) => channel.type === 'voice')!;

  const folder = mkdtempSync(path.join(tmpdir(), 'kestrun-capture-desktop-'));
  const started: Background[] = [];
  const commands = await PageCommands.start(request);
  try {
    const { server: xvfb, display } = await startXvfb(1920, 1080);
    started.push(xvfb);
    const sound = await startSound(folder);
    started.push(sound.tone, sound.server);
    const script = path.join(folder, 'host-script.js');
    writeFileSync(script, hostPageScript(sharer, server.name, voice, commands.url));
    const host = new DesktopHost(hostBinary, folder, script, { DISPLAY: display, ...sound.env });
    started.unshift(host.process);

    // The viewer is in the room first, so the share arrives as a new participant.
    const page = await openApp(browser, viewer);
    await page.getByRole('button', { name: server.name, exact: true }).click();
    await page.locator('.channel-name', { hasText: voice.name }).click();
    await expect(page.getByTestId('voice-view')).toHaveAttribute('data-channel-id', voice.id);

    expect(await host.next(60_000)).toBe('joined');
    await commands.send('share monitor');
    expect(await host.next()).toBe('seated 200');
    expect(await host.next()).toBe('sharing');

    // The capture program runs as the host's child; the token is nowhere on its command line.
    const program = realpathSync(captureBinary);
    const monitorShare = childrenRunning(program, host.process.pid);
    expect(monitorShare).toHaveLength(1);
    expect(monitorShare[0]!.commandLine.slice(1)).toEqual([
      '--whip-url',
      'http://127.0.0.1:7880/whip/v1',
      '--monitor',
      '0',
      '--width',
      '1280',
      '--height',
      '720',
      '--fps',
      '30',
      '--bitrate',
      '3000',
    ]);

    // The viewer decodes the screen at the requested size, frame after frame.
    await expectFramesOf(page, sharer.user.id, [1280, 720], 20);

    // The desktop's tone arrives as the screen companion's audio: the viewer's session receives it, and
    // the decoded sound carries the sine (amplitude 0.5, so about 0.35 RMS) rather than silence.
    await expect
      .poll(
        async () => {
          const all = await page.evaluate(() => window.__kestrunVoice!.inboundAudio());
          return all.find((entry) => entry.identity === `${sharer.user.id}-screen`)?.bytesReceived ?? 0;
        },
        { timeout: 20_000 },
      )
      .toBeGreaterThan(1000);
    expect(await screenSoundLevel(page, sharer.user.id)).toBeGreaterThan(0.1);

    // Stopping ends the capture program and the share disappears for the viewer.
    await commands.send('unshare');
    expect(await host.next()).toBe('not sharing');
    expect(existsSync(`/proc/${monitorShare[0]!.pid}`)).toBe(false);
    await expect
      .poll(() => page.evaluate((id) => window.__kestrunVoice!.state().screenStreams.has(id), sharer.user.id), {
        timeout: 20_000,
      })
      .toBe(false);
    const log = readFileSync(path.join(folder, 'state', 'kestrun', 'kestrun-capture.log'), 'utf8');
    expect(log).toContain('kestrun-capture: connected; streaming');
    expect(log).toContain('kestrun-capture: session ended');
    expect(log).not.toContain(sharer.token);

    // One window, by its X11 id: the host's own.
    const hostWindow = windowId(display, 'org.kestrun.kestrun');
    await commands.send(`share ${hostWindow}`);
    expect(await host.next()).toBe('ingress 200 http://127.0.0.1:7880/whip/v1');
    expect(await host.next()).toBe('started null');
    const windowShare = childrenRunning(program, host.process.pid);
    expect(windowShare).toHaveLength(1);
    expect(windowShare[0]!.commandLine.slice(1, 5)).toEqual([
      '--whip-url',
      'http://127.0.0.1:7880/whip/v1',
      '--window',
      String(hostWindow),
    ]);
    await expectFramesOf(page, sharer.user.id, [640, 360], 10);

    // Closing the host ends the capture with it.
    await commands.send('close');
    await expect.poll(() => host.process.running(), { timeout: 15_000 }).toBe(false);
    expect(existsSync(`/proc/${windowShare[0]!.pid}`)).toBe(false);
    await page.context().close();
  } finally {
    const captureLog = path.join(folder, 'state', 'kestrun', 'kestrun-capture.log');
    if (existsSync(captureLog)) await test.info().attach('kestrun-capture.log', { path: captureLog });
    for (const program of started) await program.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});

test('kestrun-capture ends with an error that its output explains when the voice server refuses it', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'kestrun-capture-refused-'));
  const started: Background[] = [];
  try {
    const { server: xvfb, display } = await startXvfb(1280, 720);
    started.push(xvfb);
    const sound = await startSound(folder);
    started.push(sound.tone, sound.server);
    const run = (token: string) =>
      spawnSync(captureBinary, ['--whip-url', 'http://127.0.0.1:7880/whip/v1', '--fps', '15'], {
        input: token,
        env: { ...process.env, DISPLAY: display, ...sound.env },
        timeout: 30_000,
      });

    // A credential that the voice server does not accept: the offer is refused and nothing is kept.
    const refused = run('eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.not-signed-by-the-server\n');
    const output = refused.stderr.toString();
    expect(refused.status, output).toBe(1);
    expect(output).toMatch(/kestrun-capture: error: WHIP endpoint answered 401 instead of 201/);
    expect(output).not.toContain('not-signed-by-the-server');

    // A window that is not there is named in the output.
    const gone = spawnSync(captureBinary, ['--whip-url', 'http://127.0.0.1:7880/whip/v1', '--window', '123456789'], {
      input: 'token\n',
      env: { ...process.env, DISPLAY: display, ...sound.env },
      timeout: 30_000,
    });
    expect(gone.status).toBe(1);
    expect(gone.stderr.toString()).toContain('kestrun-capture: error: window 123456789 does not exist');

    // A token that would split the Authorization header is not sent.
    const injected = run('abc\rX-Injected: 1\n');
    expect(injected.status).toBe(2);
    expect(injected.stderr.toString()).toContain(
      'kestrun-capture: error: the bearer token contains control characters',
    );

    // Without a token the program does not start at all.
    const missing = run('');
    expect(missing.status).toBe(2);
    expect(missing.stderr.toString()).toContain('kestrun-capture: error: no bearer token on standard input');
  } finally {
    for (const program of started) await program.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});

test('without X11, kestrun-capture asks the desktop portal for the screen and captures its PipeWire stream', () => {
  interface PortalRun {
    exitCode: number;
    output: string;
    calls: { method: string; options: Record<string, unknown> }[];
  }
  const portal = (extra: string[], captureArguments: string[]): PortalRun => {
    const run = spawnSync(
      'dbus-run-session',
      [
        '--',
        '/usr/bin/python3',
        path.join(repoRoot, 'e2e/capture/fake-portal.py'),
        ...extra,
        '--',
        captureBinary,
        '--whip-url',
        'http://127.0.0.1:7880/whip/v1',
        ...captureArguments,
      ],
      { input: 'token\n', timeout: 60_000 },
    );
    return JSON.parse(run.stdout.toString()) as PortalRun;
  };

  // A monitor: the portal's session, a monitor source with the pointer drawn in, and its stream as the source.
  const monitor = portal([], ['--fps', '30']);
  expect(monitor.calls).toEqual([
    { method: 'CreateSession', options: { session_handle_token: 'kestrun' } },
    { method: 'SelectSources', options: { types: 1, multiple: false, cursor_mode: 2 } },
    { method: 'Start', options: {} },
    { method: 'OpenPipeWireRemote', options: {} },
  ]);
  expect(monitor.output).toContain('kestrun-capture: no X11 display: asking the desktop portal for a monitor');
  expect(monitor.output).toMatch(
    /pipeline: .*pipewiresrc do-timestamp=true always-copy=true fd=\d+ path=42 ! videorate/,
  );
  // The stand-in's remote is /dev/null, so the capture cannot go on (nor can it without GStreamer's PipeWire
  // plug-in); it ends with an error.
  expect(monitor.exitCode).toBe(1);

  // A window is asked for as a window; a cancelled dialog ends the program with the reason.
  const cancelled = portal(['--cancel', 'Start'], ['--window', '77']);
  expect(cancelled.calls.map((call) => call.method)).toEqual(['CreateSession', 'SelectSources', 'Start']);
  expect(cancelled.calls[1]!.options.types).toBe(2);
  expect(cancelled.output).toContain("kestrun-capture: error: the desktop portal's Start was cancelled");
  expect(cancelled.exitCode).toBe(1);
});
