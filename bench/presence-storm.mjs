// Presence storm: `users` users, each a member of 1 to 3 of `servers` servers and some of them friends, all
// connect, drop their connections together and reconnect at once, as after a node's restart. Reports the
// frames and bytes the reconnect brought (in total and per connection) and the time until every client's
// online list, kept as the web client keeps it, holds exactly the users it should see. Talks to a
// kestrun-server on loopback that presence-storm.sh starts.
//   node bench/presence-storm.mjs <origin> <server-pid> [users] [servers]
import WebSocket from 'ws';

import { post, registerUsers, rssKiB } from './gatewayBench.mjs';

const [origin, serverPid, userText = '500', serverText = '20'] = process.argv.slice(2);
const userCount = Number(userText);
const serverCount = Math.min(Number(serverText), userCount);

// The same community for every run of one size, so that before and after compare alike.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const next = random(userCount * 7919 + serverCount);
const pick = (count) => Math.floor(next() * count);

async function inParallel(items, parallel, work) {
  let index = 0;
  await Promise.all(
    Array.from({ length: parallel }, async () => {
      for (let i = index++; i < items.length; i = index++) await work(items[i], i);
    }),
  );
}

const started = Date.now();
const users = await registerUsers(origin, 'sturm', userCount);
const ids = users.map((user) => user.user.id);

// Servers: user i founds server i; every user is in 1 to 3 of them.
const memberships = users.map(() => new Set());
for (let u = 0; u < userCount; u += 1) {
  if (u < serverCount) memberships[u].add(u);
  const wanted = Math.min(1 + pick(3), serverCount);
  while (memberships[u].size < wanted) memberships[u].add(pick(serverCount));
}
const servers = [];
for (let s = 0; s < serverCount; s += 1) servers.push(await post(origin, '/servers', { name: `Sturm ${s}` }, users[s].token));
const joins = memberships.flatMap((set, u) => [...set].filter((s) => s !== u).map((s) => [u, s]));
await inParallel(joins, 16, ([u, s]) => post(origin, `/servers/join/${servers[s].invite_code}`, undefined, users[u].token));

// Friendships: about one in four users befriends someone at random.
const friends = users.map(() => new Set());
const pairs = [];
for (let i = 0; i < userCount / 4; i += 1) {
  const [a, b] = [pick(userCount), pick(userCount)];
  if (a === b || friends[a].has(b)) continue;
  friends[a].add(b);
  friends[b].add(a);
  pairs.push([a, b]);
}
await inParallel(pairs, 8, async ([a, b]) => {
  await post(origin, '/friends/request', { username: users[b].user.username }, users[a].token);
  const headers = { Authorization: `Bearer ${users[b].token}` };
  const incoming = await (await fetch(`${origin}/api/friends`, { headers })).json();
  const request = incoming.find((friendship) => friendship.other_id === ids[a] && friendship.status === 'pending');
  await post(origin, `/friends/${request.id}/accept`, undefined, users[b].token);
});

// Everyone is online once all are back, so each should see itself, its server mates and its friends.
const byServer = Array.from({ length: serverCount }, () => []);
memberships.forEach((set, u) => set.forEach((s) => byServer[s].push(u)));
const expected = users.map((_, u) => {
  const seen = new Set([u, ...friends[u]]);
  for (const s of memberships[u]) for (const mate of byServer[s]) seen.add(mate);
  return seen;
});
console.log(
  `${userCount} users in ${serverCount} servers (${joins.length + serverCount} memberships), ${pairs.length} friendships; ` +
    `each sees ${(expected.reduce((sum, seen) => sum + seen.size, 0) / userCount).toFixed(0)} on average; ` +
    `set up in ${((Date.now() - started) / 1000).toFixed(0)} s`,
);

// One connection per user that keeps the online list as the web client does and counts what arrives.
function connect(u, onCorrect) {
  const client = { frames: 0, bytes: 0, online: new Set(), correct: false, socket: null };
  const check = () => {
    const want = expected[u];
    const right = client.online.size === want.size && [...want].every((v) => client.online.has(ids[v]));
    if (right && !client.correct) onCorrect();
    client.correct = right;
  };
  client.socket = new WebSocket(`${origin.replace('http', 'ws')}/ws`);
  client.socket.on('open', () => client.socket.send(JSON.stringify({ type: 'auth', token: users[u].token })));
  client.socket.on('error', (error) => console.error(`connection ${u}: ${error.message}`));
  client.socket.on('message', (data) => {
    client.frames += 1;
    client.bytes += data.length;
    const frame = JSON.parse(data.toString());
    if (frame.type === 'online_users_list') for (const user of frame.users) client.online.add(user.id);
    else if (frame.type === 'user_online') client.online.add(frame.user.id);
    else if (frame.type === 'user_offline') client.online.delete(frame.userId);
    else return;
    check();
  });
  return client;
}

function wave() {
  return new Promise((resolve) => {
    let correct = 0;
    const begun = performance.now();
    let allBack = null;
    const clients = users.map((_, u) =>
      connect(u, () => {
        correct += 1;
        if (correct === userCount && allBack === null) allBack = performance.now() - begun;
      }),
    );
    // Done once all are right and nothing more arrives for a second; a minute at most.
    let lastFrames = -1;
    const timer = setInterval(() => {
      const frames = clients.reduce((sum, client) => sum + client.frames, 0);
      const quiet = frames === lastFrames;
      lastFrames = frames;
      if ((allBack !== null && quiet) || performance.now() - begun > 60_000) {
        clearInterval(timer);
        resolve({ clients, allBack, correct: clients.filter((client) => client.correct).length });
      }
    }, 1000);
  });
}

async function closeAll(clients) {
  await Promise.all(
    clients.map(
      (client) =>
        new Promise((resolve) => {
          if (client.socket.readyState === WebSocket.CLOSED) return resolve();
          client.socket.once('close', resolve);
          client.socket.close();
        }),
    ),
  );
}

async function sessionsLive() {
  const headers = { Authorization: `Bearer ${process.env.KESTRUN_METRICS_TOKEN}` };
  const text = await (await fetch(`${origin}/api/metrics`, { headers })).text();
  return Number(/^kestrun_gateway_sessions_live (\d+)$/m.exec(text)?.[1] ?? NaN);
}

const first = await wave();
await closeAll(first.clients);
while ((await sessionsLive()) > 0) await new Promise((resolve) => setTimeout(resolve, 100));

const storm = await wave();
const frames = storm.clients.map((client) => client.frames);
const bytes = storm.clients.map((client) => client.bytes);
const sum = (values) => values.reduce((total, value) => total + value, 0);
const kib = (value) => (value / 1024).toFixed(1);
console.log(
  [
    `reconnect of ${userCount}: ${storm.correct}/${userCount} with the right presence`,
    storm.allBack === null ? 'not all back within a minute' : `all back in ${(storm.allBack / 1000).toFixed(2)} s`,
    `frames ${sum(frames)} (${(sum(frames) / userCount).toFixed(0)} per connection, at most ${Math.max(...frames)})`,
    `bytes ${(sum(bytes) / 1048576).toFixed(1)} MiB (${kib(sum(bytes) / userCount)} KiB per connection, at most ${kib(Math.max(...bytes))} KiB)`,
    `server memory ${(rssKiB(serverPid) / 1024).toFixed(0)} MiB`,
  ].join('; '),
);
await closeAll(storm.clients);
