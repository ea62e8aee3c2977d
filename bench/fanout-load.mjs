// Fan-out load: F follower connections, spread over several processes, receive what one sender publishes to
// all of them. The same client measures kestrun-server's gateway and the reference broadcasters, so each
// target differs only in how a connection subscribes and how the sender publishes:
//   kestrun  signs in and follows one channel; the sender posts "send_message" into it
//   nats     a NATS WebSocket listener; every follower subscribes to one subject, the sender publishes to it
//   ws       a broadcast server that relays each message of one connection to all others
// Every published text is "ts=<milliseconds>" padded to a size; a follower counts the markers it receives and
// reads the timestamp behind each, and parses nothing else.
// Two phases: latency at a steady rate all targets sustain, then throughput with more offered than any
// target delivers. Prints one JSON line: frames per second, latency percentiles, the server's resident
// memory per idle follower, the bytes of one delivered frame.
//   node bench/fanout-load.mjs <kestrun|nats|ws> <ws-url> <server-pid> [followers=5000] [origin]
// Tuning through the environment: FANOUT_PROCESSES (2), FANOUT_PAD_BYTES (padding for the references),
// FANOUT_STEADY_RATE (4 messages/s for 5 s), FANOUT_BURST_RATE (40 messages/s) for FANOUT_BURST_SECONDS (5),
// FANOUT_SOURCE_ADDRESSES
// (loopback addresses the followers' sockets are bound to in turn, so that many followers do not run out of
// one address's client ports; none: the system picks).
import { execFileSync, fork } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';

const MARKER = Buffer.from('ts=');
const HISTOGRAM_MS = 60_000;

/** Counts the markers in one received frame and adds each one's delay to the histogram. */
function countMarkers(data, tally) {
  const buffer = Buffer.isBuffer(data) ? data : Buffer.concat(data);
  for (let at = buffer.indexOf(MARKER); at !== -1; at = buffer.indexOf(MARKER, at + 3)) {
    let sent = 0;
    for (let i = at + 3; i < at + 16; i += 1) sent = sent * 10 + (buffer[i] - 48);
    tally.delivered += 1;
    tally.histogram[Math.min(HISTOGRAM_MS, Math.max(0, Date.now() - sent))] += 1;
    tally.frameBytes = buffer.length;
  }
}

/** Opens one follower; answers once it is subscribed, after which `onData` sees every frame. */
function openFollower(target, onData) {
  return new Promise((resolve, reject) => {
    const options = { perMessageDeflate: false };
    if (target.localAddress) options.localAddress = target.localAddress;
    const socket = new WebSocket(target.url, options);
    let subscribed = false;
    const ready = () => {
      subscribed = true;
      resolve(socket);
    };
    socket.on('error', reject);
    socket.on('open', () => {
      if (target.kind === 'kestrun') socket.send(JSON.stringify({ type: 'auth', token: target.token }));
      if (target.kind === 'nats') socket.send('CONNECT {"verbose":false,"pedantic":false}\r\nSUB fanout 1\r\nPING\r\n');
      if (target.kind === 'ws') ready();
    });
    socket.on('message', (data) => {
      if (subscribed) {
        onData(data);
        return;
      }
      const text = data.toString();
      if (target.kind === 'kestrun' && text.includes('"auth_success"'))
        socket.send(JSON.stringify({ type: 'join_channel', channelId: target.channelId }));
      else if (target.kind === 'kestrun' && text.includes('"message_history"')) ready();
      else if (target.kind === 'nats' && text.includes('PONG')) ready();
    });
  });
}

async function runFollowers() {
  const tally = { delivered: 0, histogram: new Uint32Array(HISTOGRAM_MS + 1), frameBytes: 0 };
  const sockets = [];
  process.on('message', async (order) => {
    if (order.op === 'open') {
      for (let i = 0; i < order.targets.length; i += 200) {
        const batch = order.targets.slice(i, i + 200);
        sockets.push(...(await Promise.all(batch.map((target) => openFollower(target, (data) => countMarkers(data, tally))))));
      }
      process.send({ op: 'opened' });
    } else if (order.op === 'reset') {
      tally.delivered = 0;
      tally.histogram.fill(0);
      process.send({ op: 'reset' });
    } else if (order.op === 'count') {
      process.send({ op: 'count', delivered: tally.delivered });
    } else if (order.op === 'report') {
      process.send({ op: 'report', delivered: tally.delivered, histogram: Array.from(tally.histogram), frameBytes: tally.frameBytes });
    } else if (order.op === 'close') {
      for (const socket of sockets) socket.terminate();
      process.exit(0);
    }
  });
}

const rssKiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
/** User and system CPU ticks of the process, all its threads. */
const cpuTicks = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The children, each answering one order at a time. */
function startChildren(count) {
  return Array.from({ length: count }, () => {
    const child = fork(fileURLToPath(import.meta.url), ['follower']);
    const waiting = [];
    child.on('message', (answer) => waiting.shift()?.(answer));
    return {
      ask: (order) => new Promise((resolve) => {
        waiting.push(resolve);
        child.send(order);
      }),
      child,
    };
  });
}

/** The sender of each target: publish(text) sends one message. */
async function openSender(kind, url, token, channelId) {
  if (kind === 'kestrun') {
    const socket = await openFollower({ kind, url, token, channelId }, () => {});
    return (text) => socket.send(JSON.stringify({ type: 'send_message', content: text, replyTo: null, attachment: null }));
  }
  const socket = await openFollower({ kind, url }, () => {});
  if (kind === 'nats') return (text) => socket.send(`PUB fanout ${Buffer.byteLength(text)}\r\n${text}\r\n`);
  return (text) => socket.send(text);
}

async function publishFor(publish, rate, seconds, padBytes) {
  const start = Date.now();
  const count = Math.max(1, Math.round(rate * seconds));
  for (let i = 0; i < count; i += 1) {
    const stamp = `ts=${Date.now()}`;
    publish(stamp + ' '.repeat(Math.max(0, padBytes - stamp.length)));
    const ahead = start + ((i + 1) * 1000) / rate - Date.now();
    // A timer waits at least a millisecond: behind the schedule, only yield so the socket gets written.
    if (ahead > 0) await sleep(ahead);
    else await new Promise((resolve) => setImmediate(resolve));
  }
  return count;
}

/** Sends a phase's messages and waits until the followers have them all (or 60 s); answers the totals. */
async function phase(children, publish, followers, rate, seconds, padBytes) {
  await Promise.all(children.map((c) => c.ask({ op: 'reset' })));
  const started = Date.now();
  const sent = await publishFor(publish, rate, seconds, padBytes);
  const expected = sent * followers;
  let lastCount = -1;
  let lastChange = Date.now();
  for (;;) {
    const counts = await Promise.all(children.map((c) => c.ask({ op: 'count' })));
    const delivered = counts.reduce((sum, r) => sum + r.delivered, 0);
    if (delivered !== lastCount) lastChange = Date.now();
    lastCount = delivered;
    if (delivered >= expected || Date.now() - lastChange > 5000 || Date.now() - started > 60_000) break;
    await sleep(20);
  }
  const reports = await Promise.all(children.map((c) => c.ask({ op: 'report' })));
  const elapsed = (lastChange - started) / 1000;
  const histogram = new Array(HISTOGRAM_MS + 1).fill(0);
  for (const r of reports) r.histogram.forEach((n, ms) => (histogram[ms] += n));
  const percentile = (p) => {
    let seen = 0;
    const goal = (p / 100) * lastCount;
    for (let ms = 0; ms <= HISTOGRAM_MS; ms += 1) {
      seen += histogram[ms];
      if (seen >= goal) return ms;
    }
    return HISTOGRAM_MS;
  };
  return {
    delivered: lastCount,
    expected,
    framesPerSecond: Math.round(lastCount / elapsed),
    p50: percentile(50),
    p99: percentile(99),
    frameBytes: Math.max(...reports.map((r) => r.frameBytes)),
  };
}

async function main() {
  const [kind, url, serverPid, followersArgument = '5000', origin] = process.argv.slice(2);
  const followers = Number(followersArgument);
  const processes = Number(process.env.FANOUT_PROCESSES ?? 2);
  const padBytes = Number(process.env.FANOUT_PAD_BYTES ?? 0);
  const steadyRate = Number(process.env.FANOUT_STEADY_RATE ?? 4);
  const burstRate = Number(process.env.FANOUT_BURST_RATE ?? 40);
  const burstSeconds = Number(process.env.FANOUT_BURST_SECONDS ?? 5);
  const sources = (process.env.FANOUT_SOURCE_ADDRESSES ?? '').split(',').filter(Boolean);
  const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

  let token;
  let channelId;
  let tokens = [];
  if (kind === 'kestrun') {
    const { channelWithMembers } = await import('./gatewayBench.mjs');
    const members = await channelWithMembers(origin, 'fan', 50);
    tokens = members.users.map((user) => user.token);
    channelId = members.channelId;
    token = tokens[0];
  }
  const children = startChildren(processes);
  await sleep(300);
  const rssBefore = rssKiB(serverPid);
  const shares = children.map(() => []);
  for (let i = 0; i < followers; i += 1)
    shares[i % processes].push({
      kind,
      url,
      token: tokens[i % Math.max(1, tokens.length)],
      channelId,
      localAddress: sources.length ? sources[i % sources.length] : undefined,
    });
  const opening = Date.now();
  await Promise.all(children.map((c, i) => c.ask({ op: 'open', targets: shares[i] })));
  const openSeconds = (Date.now() - opening) / 1000;
  await sleep(2000);
  const rssIdle = rssKiB(serverPid);
  const publish = await openSender(kind, url, token, channelId);
  const ticksBefore = cpuTicks(serverPid);
  const steady = await phase(children, publish, followers, steadyRate, 5, padBytes);
  const burst = await phase(children, publish, followers, burstRate, burstSeconds, padBytes);
  const ticks = cpuTicks(serverPid) - ticksBefore;
  for (const c of children) c.child.send({ op: 'close' });
  console.log(
    JSON.stringify({
      kind,
      followers,
      openSeconds,
      kibPerFollower: Number(((rssIdle - rssBefore) / followers).toFixed(2)),
      framesPerSecond: burst.framesPerSecond,
      burstDelivered: `${burst.delivered}/${burst.expected}`,
      p50: steady.p50,
      p99: steady.p99,
      steadyDelivered: `${steady.delivered}/${steady.expected}`,
      frameBytes: steady.frameBytes,
      cpuUsPerFrame: Number(((ticks / ticksPerSecond) * 1e6 / Math.max(1, steady.delivered + burst.delivered)).toFixed(3)),
    }),
  );
  process.exit(0);
}

if (process.argv[2] === 'follower') runFollowers();
else await main();
