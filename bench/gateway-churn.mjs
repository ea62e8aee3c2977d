// Gateway churn: opens and closes authenticated connections that follow one channel, a batch at a time, and
// reports the server's resident memory before and after, and what its metrics still count as held. A server
// that releases every closed connection ends where it started. Talks to a kestrun-server on loopback that
// gateway-churn.sh starts.
//   node bench/gateway-churn.mjs <origin> <server-pid> [cycles] [concurrent] [users]
import { readFileSync } from 'node:fs';
import WebSocket from 'ws';

const [origin, serverPid, cyclesText = '10000', concurrentText = '100', userCount = '50'] = process.argv.slice(2);
const cycles = Number(cyclesText);
const concurrent = Number(concurrentText);
const wsUrl = `${origin.replace('http', 'ws')}/ws`;

const rssKiB = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${serverPid}/status`, 'utf8'))[1]);
const mib = (kib) => (kib / 1024).toFixed(1);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function post(path, body, token) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${origin}/api${path}`, { method: 'POST', headers, body: JSON.stringify(body ?? {}) });
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
  return response.json();
}

async function gauges() {
  const text = await (await fetch(`${origin}/api/metrics`)).text();
  const read = (name) => Number(new RegExp(`^${name} (\\d+)$`, 'm').exec(text)?.[1] ?? NaN);
  return { links: read('kestrun_socket_links_live'), sessions: read('kestrun_gateway_sessions_live') };
}

const tag = Date.now().toString(36);
const users = [];
for (let i = 0; i < Number(userCount); i += 1) {
  users.push(await post('/auth/register', { username: `wechsel${tag}${i}`, email: `wechsel${tag}${i}@example.org`, password: 'benchmark-passwort' }));
}
const server = await post('/servers', { name: 'Wechsel' }, users[0].token);
for (const user of users.slice(1)) await post(`/servers/join/${server.invite_code}`, undefined, user.token);
const channels = await (await fetch(`${origin}/api/servers/${server.id}/channels`, { headers: { Authorization: `Bearer ${users[0].token}` } })).json();
const channelId = channels.channels.find((channel) => channel.type === 'text').id;

// One authenticated connection that follows the channel, open once its history has arrived.
function open(token) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(wsUrl);
    socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', token })));
    socket.on('error', reject);
    socket.on('message', (data) => {
      const frame = JSON.parse(data.toString());
      if (frame.type === 'auth_success') socket.send(JSON.stringify({ type: 'join_channel', channelId }));
      else if (frame.type === 'message_history') resolve(socket);
    });
  });
}

function close(socket) {
  return new Promise((resolve) => {
    socket.once('close', resolve);
    socket.close();
  });
}

async function churn(count) {
  for (let done = 0; done < count; ) {
    const size = Math.min(concurrent, count - done);
    const batch = await Promise.all(Array.from({ length: size }, (_, i) => open(users[(done + i) % users.length].token)));
    await Promise.all(batch.map(close));
    done += size;
  }
}

async function settled() {
  const deadline = Date.now() + 10_000;
  let held = await gauges();
  while ((held.links !== 0 || held.sessions !== 0) && Date.now() < deadline) {
    await sleep(100);
    held = await gauges();
  }
  await sleep(1000);
  return held;
}

// One batch first, so that thread caches and the like are in place before the first reading.
await churn(concurrent);
await settled();
const rssBefore = rssKiB();
const started = Date.now();
await churn(cycles);
const seconds = (Date.now() - started) / 1000;
const held = await settled();
const rssAfter = rssKiB();
console.log(`${cycles} open/close cycles (${concurrent} at a time) in ${seconds.toFixed(1)} s, ${(cycles / seconds).toFixed(0)} per second`);
console.log(`server RSS: ${mib(rssBefore)} MiB before, ${mib(rssAfter)} MiB after the cycles`);
console.log(`growth per cycle: ${(((rssAfter - rssBefore) * 1024) / cycles / 1024).toFixed(2)} KiB`);
console.log(`held after all closed: ${held.links} socket links, ${held.sessions} gateway sessions`);
process.exit(0);
