import type { APIRequestContext } from '@playwright/test';
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { SignedUp } from '../browser/support/community';
import { repoRoot } from '../browser/support/playwrightSetup';
import { registerThroughApi, SERVER_ORIGIN, uniqueAccount } from '../browser/support/server';

// The desktop that the native screen share captures: a private X server, a private sound server whose
// default output is a null sink playing a tone, and the desktop host under a private session bus.

/** A program started for the test, in a process group of its own so that its helpers end with it. */
export class Background {
  readonly output: string[] = [];
  private readonly ended: Promise<void>;

  constructor(
    readonly name: string,
    readonly child: ChildProcess,
  ) {
    const keep = (chunk: Buffer) => this.output.push(...chunk.toString().split('\n').filter(Boolean));
    child.stdout?.on('data', keep);
    child.stderr?.on('data', keep);
    this.ended = new Promise((resolve) => child.once('exit', () => resolve()));
  }

  get pid(): number {
    return this.child.pid!;
  }

  running(): boolean {
    return this.child.exitCode === null && this.child.signalCode === null;
  }

  /** Ends the whole group: SIGTERM, and SIGKILL when it has not ended within five seconds. */
  async stop(): Promise<void> {
    if (!this.running()) return;
    signalGroup(this.pid, 'SIGTERM');
    const late = setTimeout(() => signalGroup(this.pid, 'SIGKILL'), 5000);
    await this.ended;
    clearTimeout(late);
  }
}

function signalGroup(pid: number, signal: NodeJS.Signals) {
  try {
    process.kill(-pid, signal);
  } catch {
    // already gone
  }
}

function start(
  name: string,
  command: string,
  args: string[],
  env: NodeJS.ProcessEnv,
  fd3 = false,
  cwd?: string,
): Background {
  const child = spawn(command, args, {
    env,
    cwd,
    detached: true,
    stdio: fd3 ? ['ignore', 'pipe', 'pipe', 'pipe'] : ['ignore', 'pipe', 'pipe'],
  });
  return new Background(name, child);
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Xvfb on the first free display; resolves with it and its display name once it accepts clients. */
export async function startXvfb(width: number, height: number): Promise<{ server: Background; display: string }> {
  const server = start(
    'Xvfb',
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
    process.env,
    true,
  );
  const display = await new Promise<string>((resolve, reject) => {
    const pipe = server.child.stdio[3] as NodeJS.ReadableStream;
    let text = '';
    pipe.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    server.child.once('exit', () => reject(new Error(`Xvfb ended: ${server.output.join('\n')}`)));
  });
  return { server, display };
}

/** The sound server's environment for its clients. */
export interface Sound {
  server: Background;
  tone: Background;
  env: { PULSE_SERVER: string };
}

/**
 * A PulseAudio daemon of the test's own (user mode, its own runtime folder, anonymous clients on one
 * socket) whose default output is a null sink, with a 440 Hz tone playing into it: what the capture's
 * "default output monitor" hears.
 */
export async function startSound(folder: string): Promise<Sound> {
  const runtime = path.join(folder, 'pulse-runtime');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const socket = path.join(runtime, 'native');
  const env = {
    ...process.env,
    HOME: folder,
    XDG_RUNTIME_DIR: runtime,
    XDG_CONFIG_HOME: path.join(folder, 'pulse-config'),
    PULSE_RUNTIME_PATH: runtime,
  };
  const server = start(
    'pulseaudio',
    'pulseaudio',
    [
      '-n',
      '--daemonize=no',
      '--exit-idle-time=-1',
      '--disallow-exit',
      '--use-pid-file=no',
      '--log-target=stderr',
      '-L',
      `module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
      '-L',
      'module-null-sink sink_name=kestrun_speakers',
      '-L',
      'module-always-sink',
    ],
    env,
  );
  const clientEnv = { ...process.env, PULSE_SERVER: `unix:${socket}` };
  for (let i = 0; ; i += 1) {
    if (spawnSync('pactl', ['info'], { env: clientEnv }).status === 0) break;
    if (i > 100 || !server.running()) throw new Error(`PulseAudio did not start: ${server.output.join('\n')}`);
    await sleep(100);
  }
  const made = spawnSync('pactl', ['set-default-sink', 'kestrun_speakers'], { env: clientEnv });
  if (made.status !== 0) throw new Error(`no default sink: ${made.stderr.toString()}`);
  const tone = start(
    'tone',
    'gst-launch-1.0',
    ['-q', 'audiotestsrc', 'is-live=true', 'wave=sine', 'freq=440', 'volume=0.5', '!', 'pulsesink'],
    clientEnv,
  );
  return { server, tone, env: { PULSE_SERVER: `unix:${socket}` } };
}

/** The test build of the desktop host, and the capture program installed beside it. */
export const hostBinary = path.resolve(repoRoot, process.env.KESTRUN_HOST_BIN ?? 'build/host/kestrun-test-host');
export const captureBinary = path.join(path.dirname(hostBinary), 'kestrun-capture');

/** The browser the host under test shows its window in: Chromium as the namespace needs it. */
const hostBrowser = path.join(path.dirname(fileURLToPath(import.meta.url)), 'host-browser.sh');

/** The desktop host with a page script, reporting through its "KESTRUN-TEST " output lines. */
export class DesktopHost {
  readonly process: Background;
  private readonly lines: string[] = [];
  private seen = 0;

  constructor(
    binary: string,
    private readonly folder: string,
    private readonly script: string,
    env: Record<string, string>,
  ) {
    const data = (name: string) => path.join(folder, name);
    this.process = start(
      'kestrun',
      'dbus-run-session',
      ['--', binary],
      {
        ...process.env,
        KESTRUN_BROWSER: hostBrowser,
        ...env,
        KESTRUN_TEST_SCRIPT: script,
        XDG_DATA_HOME: data('data'),
        XDG_CACHE_HOME: data('cache'),
        XDG_CONFIG_HOME: data('config'),
        XDG_STATE_HOME: data('state'),
      },
      false,
      folder,
    );
    this.process.child.stdout?.on('data', (chunk: Buffer) => {
      for (const line of chunk.toString().split('\n')) {
        if (line.startsWith('KESTRUN-TEST ')) this.lines.push(line.slice('KESTRUN-TEST '.length));
      }
    });
  }

  /**
   * Every process still running that the host started, itself included, however far down: its browser with
   * all of the browser's helpers, the capture program, the session bus. The host runs in its test folder, and
   * they all inherit that working folder and the host's environment with this host's own script path in it.
   * Either mark is enough: the browser writes its process titles over its environment, and a daemon may
   * change its folder.
   */
  processes(): { pid: number; program: string; commandLine: string[] }[] {
    const mark = `KESTRUN_TEST_SCRIPT=${this.script}`;
    const home = realpathSync(this.folder);
    const inFolder = (folder: string) => folder === home || folder.startsWith(`${home}/`);
    const found: { pid: number; program: string; commandLine: string[] }[] = [];
    for (const entry of readdirSync('/proc')) {
      const pid = Number(entry);
      if (!Number.isInteger(pid)) continue;
      try {
        const marked =
          inFolder(readlinkSync(`/proc/${pid}/cwd`)) ||
          readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(mark);
        if (!marked) continue;
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        if (stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z')) continue;
        const commandLine = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
        found.push({ pid, program: path.basename(readlinkSync(`/proc/${pid}/exe`)), commandLine });
      } catch {
        // ended meanwhile, or not ours to read
      }
    }
    return found;
  }

  /** The next report line; fails on a reported page error or after `timeout` ms. */
  async next(timeout = 30_000): Promise<string> {
    const deadline = Date.now() + timeout;
    while (this.seen >= this.lines.length) {
      if (Date.now() > deadline || !this.process.running()) {
        throw new Error(`no report from the host; its output:\n${this.process.output.join('\n')}`);
      }
      await sleep(50);
    }
    const line = this.lines[this.seen++]!;
    if (line.startsWith('error ')) {
      throw new Error(`the host's page failed: ${line}\nthe host's output:\n${this.process.output.join('\n')}`);
    }
    return line;
  }
}

/**
 * Tells the host's page script what to do next. The page may reach only the backend and the voice server (its
 * content policy, which stays in force so that the tests also show it admits everything a call needs), so the
 * commands go through the backend: a conductor account of the test's own, in no server and nobody's friend,
 * carries "<number> <command>" as its profile text, which the page polls.
 */
export class PageCommands {
  private sent = 0;

  private constructor(
    private readonly request: APIRequestContext,
    private readonly conductor: SignedUp,
  ) {}

  static async start(request: APIRequestContext): Promise<PageCommands> {
    return new PageCommands(request, await registerThroughApi(request, uniqueAccount('conductor')));
  }

  /** The profile the page reads its commands from. */
  get url(): string {
    return `${SERVER_ORIGIN}/api/users/${this.conductor.user.id}/profile`;
  }

  async send(command: string) {
    this.sent += 1;
    const answer = await this.request.patch(`${SERVER_ORIGIN}/api/users/me`, {
      headers: { Authorization: `Bearer ${this.conductor.token}` },
      data: { bio: `${this.sent} ${command}` },
    });
    if (!answer.ok()) throw new Error(`the command "${command}" was not taken: ${await answer.text()}`);
  }
}

/**
 * The id of the largest shown X11 window of the class `windowClass` on `display` (browsers and toolkits add
 * hidden ones of that class, some as large as the window itself).
 */
export function windowId(display: string, windowClass: string): number {
  const env = { ...process.env, DISPLAY: display };
  const tree = spawnSync('xwininfo', ['-root', '-tree'], { env }).stdout.toString();
  const shown = (id: number) =>
    spawnSync('xwininfo', ['-id', String(id)], { env })
      .stdout.toString()
      .includes('Map State: IsViewable');
  const windows = tree
    .split('\n')
    .filter((line) => line.includes(` "${windowClass}")`))
    .map((line) => {
      const size = /\)\s+(\d+)x(\d+)[+-]/.exec(line);
      return {
        id: Number.parseInt(line.trim().split(' ')[0]!, 16),
        area: size ? Number(size[1]) * Number(size[2]) : 0,
      };
    })
    .filter((window) => shown(window.id))
    .sort((a, b) => b.area - a.area);
  if (!windows[0]) throw new Error(`no window of the class "${windowClass}" on ${display}:\n${tree}`);
  return windows[0].id;
}

/** Running processes of `program` whose grandparent is `ancestor`, with their command lines. */
export function childrenRunning(program: string, ancestor: number): { pid: number; commandLine: string[] }[] {
  const found: { pid: number; commandLine: string[] }[] = [];
  const parentOf = (pid: number): number => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      return 0;
    }
  };
  for (const entry of readdirSync('/proc')) {
    const pid = Number(entry);
    if (!Number.isInteger(pid)) continue;
    try {
      if (readlinkSync(`/proc/${pid}/exe`) !== program) continue;
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      if (stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z')) continue;
      if (parentOf(parentOf(pid)) !== ancestor) continue;
      found.push({ pid, commandLine: readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean) });
    } catch {
      // ended meanwhile, or not ours to read
    }
  }
  return found;
}
