// Measures kestrun-capture end to end. A headful Chromium on Xvfb draws the current time (milliseconds, as a
// row of 32 black-or-white blocks) on every animation frame; kestrun-capture publishes that screen to the
// voice server; a headless Chromium receives it through the voice server's client kit, reads the blocks of
// every decoded frame and subtracts the time it shows from its own clock (same machine, same clock).
// Reported per setting: frames per second that reached the viewer's video element, median / 95th percentile / maximum delay, and the
// capture program's CPU use (user + system time over wall time; 100 % = one core).
import { execFileSync, spawn } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const seconds = Number(process.argv[2] ?? 15);
const captureBinary = process.env.KESTRUN_CAPTURE_BIN ?? path.join(root, 'build/host/kestrun-capture');
const chromiumPath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const kit = path.join(root, 'node_modules/livekit-client/dist/livekit-client.umd.js');
const settings = [
  { width: 1280, height: 720, fps: 30, bitrateKbps: 3300 },
  { width: 1920, height: 1080, fps: 60, bitrateKbps: 10000 },
];
const BLOCK = 48;
const BITS = 32;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const started = [];

function start(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: ['pipe', 'pipe', 'pipe'], ...options });
  child.output = '';
  child.stdout.on('data', (chunk) => (child.output += chunk));
  child.stderr.on('data', (chunk) => (child.output += chunk));
  started.push(child);
  return child;
}

function stopAll() {
  for (const child of started.reverse()) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

function token(key, secret, room, identity, canSubscribe) {
  const part = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
  const now = Math.floor(Date.now() / 1000);
  const body = `${part({ alg: 'HS256', typ: 'JWT' })}.${part({
    iss: key,
    sub: identity,
    nbf: now - 5,
    exp: now + 3600,
    video: { room, roomJoin: true, canPublish: !canSubscribe, canSubscribe },
  })}`;
  return `${body}.${createHmac('sha256', secret).update(body).digest('base64url')}`;
}

function cpuSeconds(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime + stime, in clock ticks of 1/100 s
}

function percentile(sorted, share) {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
}

async function main() {
  const folder = mkdtempSync(path.join(tmpdir(), 'kestrun-capture-bench-'));
  try {
    execFileSync(path.join(root, 'scripts/voice-server.sh'), ['keys', folder]);
    const key = readFileSync(path.join(folder, 'voice/api-key'), 'utf8').trim();
    const secret = readFileSync(path.join(folder, 'voice/api-secret'), 'utf8').trim();
    start(path.join(root, 'scripts/voice-server.sh'), ['run', folder]);
    const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'pipe', 'pipe', 'pipe'],
    });
    const display = await new Promise((resolve) => xvfb.stdio[3].once('data', (d) => resolve(`:${String(d).trim()}`)));
    const pulseRuntime = path.join(folder, 'pulse');
    start(
      'pulseaudio',
      ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '-L',
        `module-native-protocol-unix auth-anonymous=1 socket=${pulseRuntime}/native`, '-L', 'module-null-sink'],
      { env: { ...process.env, HOME: folder, XDG_RUNTIME_DIR: pulseRuntime, PULSE_RUNTIME_PATH: pulseRuntime } },
    );
    for (let i = 0; i < 100; i += 1) {
      try {
        await fetch('http://127.0.0.1:7880/');
        break;
      } catch {
        await sleep(200);
      }
    }

    // The screen: the clock as blocks, redrawn on every animation frame.
    // The first window of a persistent context is the one that --kiosk makes full-screen.
    const drawer = await chromium.launchPersistentContext(path.join(folder, 'drawer-profile'), {
      executablePath: chromiumPath,
      viewport: null,
      headless: false,
      env: { ...process.env, DISPLAY: display },
      args: ['--no-sandbox', '--disable-gpu', '--kiosk', '--window-position=0,0', '--window-size=1920,1080',
        '--no-first-run', '--disable-infobars'],
    });
    const screen = drawer.pages()[0] ?? (await drawer.newPage());
    await screen.setContent('<canvas id="c" width="1920" height="1080" style="position:fixed;left:0;top:0"></canvas>');
    await screen.evaluate(({ block, bits }) => {
      const context = document.getElementById('c').getContext('2d');
      const draw = () => {
        const now = Date.now() % 2 ** 32;
        context.fillStyle = '#808080';
        context.fillRect(0, 0, 1920, 1080);
        for (let bit = 0; bit < bits; bit += 1) {
          context.fillStyle = Math.floor(now / 2 ** bit) % 2 ? '#ffffff' : '#000000';
          context.fillRect(bit * block, 0, block, block);
        }
        requestAnimationFrame(draw);
      };
      requestAnimationFrame(draw);
    }, { block: BLOCK, bits: BITS });

    // The viewer's page comes from a web server on loopback: WebRTC needs a real origin.
    const pages = createServer((request, response) => {
      if (request.url === '/kit.js') {
        response.writeHead(200, { 'Content-Type': 'text/javascript' });
        response.end(readFileSync(kit));
      } else {
        response.writeHead(200, { 'Content-Type': 'text/html' });
        response.end('<!doctype html><video id="v" autoplay muted playsinline></video><script src="/kit.js"></script>');
      }
    });
    await new Promise((resolve) => pages.listen(0, '127.0.0.1', resolve));
    const origin = `http://127.0.0.1:${pages.address().port}/`;
    const viewer = await chromium.launch({
      executablePath: chromiumPath,
      headless: true,
      // A granted microphone lifts Chromium's hiding of local addresses, which loopback ICE needs.
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--allow-loopback-in-peer-connection',
        '--autoplay-policy=no-user-gesture-required', '--use-fake-ui-for-media-stream',
        '--use-fake-device-for-media-stream'],
    });
    console.log(`kestrun-capture benchmark: ${seconds} s per setting, ${BITS}-block clock drawn by Chromium on Xvfb`);
    for (const setting of settings) {
      const room = `bench-${setting.width}-${setting.fps}`;
      const capture = start(
        captureBinary,
        ['--whip-url', 'http://127.0.0.1:7880/whip/v1', '--width', String(setting.width), '--height',
          String(setting.height), '--fps', String(setting.fps), '--bitrate', String(setting.bitrateKbps)],
        { env: { ...process.env, DISPLAY: display, PULSE_SERVER: `unix:${pulseRuntime}/native` } },
      );
      capture.stdin.end(`${token(key, secret, room, 'bench-screen', false)}\n`);

      const page = await viewer.newPage();
      await page.goto(origin);
      await page.evaluate(
        async ({ url, access, block, bits }) => {
          (await navigator.mediaDevices.getUserMedia({ audio: true })).getTracks().forEach((t) => t.stop());
          const { Room, RoomEvent } = window.LivekitClient;
          const room = new Room({ adaptiveStream: false });
          window.delays = [];
          room.on(RoomEvent.TrackSubscribed, (track) => {
            if (track.kind !== 'video') return;
            const video = document.getElementById('v');
            track.attach(video);
            const canvas = document.createElement('canvas');
            const context = canvas.getContext('2d', { willReadFrequently: true });
            const onFrame = () => {
              const width = video.videoWidth;
              if (width > 0) {
                const scale = width / 1920;
                canvas.width = width;
                canvas.height = Math.ceil(block * scale);
                context.drawImage(video, 0, 0);
                const row = context.getImageData(0, Math.floor((block / 2) * scale), width, 1).data;
                let shown = 0;
                for (let bit = 0; bit < bits; bit += 1) {
                  const x = Math.floor((bit * block + block / 2) * scale);
                  if (row[x * 4] > 128) shown += 2 ** bit;
                }
                const delay = (Date.now() % 2 ** 32) - shown;
                if (delay >= 0 && delay < 10000) window.delays.push(delay);
              }
              video.requestVideoFrameCallback(onFrame);
            };
            video.requestVideoFrameCallback(onFrame);
          });
          await room.connect(url, access);
        },
        { url: 'ws://127.0.0.1:7880', access: token(key, secret, room, 'bench-viewer', true), block: BLOCK, bits: BITS },
      );
      for (let i = 0; i < 300 && (await page.evaluate(() => window.delays.length)) === 0; i += 1) await sleep(100);
      if ((await page.evaluate(() => window.delays.length)) === 0) {
        throw new Error(`no frame decoded at ${setting.width}x${setting.height}; capture output:\n${capture.output}`);
      }
      await sleep(3000); // the encoder's and the receiver's start-up
      await page.evaluate(() => (window.delays = []));
      const cpuBefore = cpuSeconds(capture.pid);
      const wallBefore = performance.now();
      await sleep(seconds * 1000);
      const cpu = (cpuSeconds(capture.pid) - cpuBefore) / ((performance.now() - wallBefore) / 1000);
      const delays = (await page.evaluate(() => window.delays)).sort((a, b) => a - b);
      console.log(
        `${setting.width}x${setting.height} @ ${setting.fps} fps, ${setting.bitrateKbps} kbit/s: ` +
          `${(delays.length / seconds).toFixed(1)} frames/s shown, delay median ${percentile(delays, 0.5)} ms, ` +
          `p95 ${percentile(delays, 0.95)} ms, max ${delays[delays.length - 1]} ms; ` +
          `kestrun-capture CPU ${(cpu * 100).toFixed(0)} % of one core`,
      );
      await page.close();
      process.kill(capture.pid, 'SIGINT');
      await new Promise((resolve) => capture.once('exit', resolve));
    }
    await viewer.close();
    await drawer.close();
    pages.close();
  } finally {
    stopAll();
    rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  stopAll();
  process.exit(1);
});
