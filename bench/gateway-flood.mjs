// Gateway flood: members that never read their connections and ask for a channel's history again and again,
// about 19 times a second each (inside the frame-rate limit), with 100 long messages in the channel. Reports
// the server's resident memory at the start, its peak while they flood and 30 s after their connections
// closed, first for a few connections and then for many. A server that bounds what it holds unsent stays
// low and gives the memory back. Talks to a kestrun-server on loopback that gateway-flood.sh starts.
// With two channels each connection switches between them, which the server cannot answer with one history.
//   node bench/gateway-flood.mjs <origin> <server-pid> [seconds] [few] [many] [users] [channels]
import WebSocket from 'ws';

import { channelWithMembers, follow, rssKiB } from './gatewayBench.mjs';

const [origin, serverPid, secondsText = '20', fewText = '3', manyText = '30', userText = '10', channelsText = '1'] =
  process.argv.slice(2);
const seconds = Number(secondsText);
const joinsPerSecond = 19;

const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { users, channelId } = await channelWithMembers(origin, 'flut', Number(userText));

async function post(path, body) {
  const response = await fetch(`${origin}/api${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${users[0].token}` },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
  return response.json();
}

// 100 messages of 4,000 characters of four bytes each (control characters, which JSON would write longer, are
// refused), the largest history a member can make.
async function fill(id) {
  const poster = await follow(origin, users[0].token, id);
  const content = '\u{1F30A}'.repeat(4000);
  let stored = 0;
  let refusal = null;
  poster.on('message', (data) => {
    const frame = JSON.parse(data.toString());
    if (frame.type === 'new_message') stored += 1;
    else if (frame.error) refusal = `${frame.type}: ${frame.error}`;
  });
  for (let i = 0; i < 100; i += 1) {
    poster.send(JSON.stringify({ type: 'send_message', content, replyTo: null, attachment: null }));
  }
  while (stored < 100 && !refusal) await sleep(50);
  poster.terminate();
  if (refusal) throw new Error(`the server refused a history message (${refusal})`);
}

const channelIds = [channelId];
if (Number(channelsText) > 1) {
  const headers = { Authorization: `Bearer ${users[0].token}` };
  const list = await (await fetch(`${origin}/api/servers`, { headers })).json();
  const serverId = (Array.isArray(list) ? list : list.servers)?.[0]?.id;
  if (!serverId) throw new Error('no server to add a channel to');
  channelIds.push((await post(`/servers/${serverId}/channels`, { name: 'flut-2', type: 'text', category_id: null })).id);
}
for (const id of channelIds) await fill(id);

/** A signed-in connection that reads nothing more once it is in. */
function deafConnection(token) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(`${origin.replace('http', 'ws')}/ws`);
    socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', token })));
    socket.on('error', () => undefined);
    socket.once('close', () => reject(new Error('closed before signing in')));
    socket.on('message', (data) => {
      if (JSON.parse(data.toString()).type !== 'auth_success') return;
      socket.pause();
      resolve(socket);
    });
  });
}

async function flood(count) {
  const sockets = await Promise.all(Array.from({ length: count }, (_, i) => deafConnection(users[i % users.length].token)));
  let closedByServer = 0;
  for (const socket of sockets) socket.once('close', () => (closedByServer += 1));
  const start = rssKiB(serverPid);
  let peak = start;
  const frames = channelIds.map((id) => JSON.stringify({ type: 'join_channel', channelId: id }));
  const end = Date.now() + seconds * 1000;
  for (let tick = 0; Date.now() < end; tick += 1) {
    const frame = frames[tick % frames.length];
    for (const socket of sockets) if (socket.readyState === WebSocket.OPEN) socket.send(frame);
    peak = Math.max(peak, rssKiB(serverPid));
    await sleep(1000 / joinsPerSecond);
  }
  peak = Math.max(peak, rssKiB(serverPid));
  const cut = sockets.filter((socket) => socket.readyState !== WebSocket.OPEN).length;
  for (const socket of sockets) socket.terminate();
  await sleep(30_000);
  const after = rssKiB(serverPid);
  console.log(
    `${count} connections of ${Math.min(count, users.length)} users, ${joinsPerSecond} joins/s each of ` +
      `${channelIds.length} channel(s) for ${seconds} s: ` +
      `RSS ${mib(start)} at the start, ${mib(peak)} at the peak, ${mib(after)} 30 s after closing ` +
      `(${cut} of ${count} cut by the server)`,
  );
}

/** The size of the history frame a member who reads gets for the channel. */
function historyBytes(token) {
  return new Promise((resolve) => {
    const socket = new WebSocket(`${origin.replace('http', 'ws')}/ws`);
    socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', token })));
    socket.on('message', (data) => {
      const type = JSON.parse(data.toString()).type;
      if (type === 'auth_success') socket.send(JSON.stringify({ type: 'join_channel', channelId }));
      if (type !== 'message_history') return;
      socket.terminate();
      resolve(data.length);
    });
  });
}

console.log(`history frame: ${((await historyBytes(users[1].token)) / 1e6).toFixed(2)} MB`);
console.log(`server RSS with the channel filled: ${mib(rssKiB(serverPid))}`);
await flood(Number(fewText));
await flood(Number(manyText));
process.exit(0);
