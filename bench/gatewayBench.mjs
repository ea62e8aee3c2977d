// What the gateway benchmarks share: the server's memory, a server whose members follow one channel, and
// connections that sign in and follow it.
import { readFileSync } from 'node:fs';
import WebSocket from 'ws';

/** The resident memory of the process, in KiB. */
export const rssKiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

/** POSTs a JSON body to the API; answers the parsed answer, throws on any status but 2xx. */
export async function post(origin, path, body, token) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${origin}/api${path}`, { method: 'POST', headers, body: JSON.stringify(body ?? {}) });
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
  return response.json();
}

/** Registers `userCount` users named after `prefix`, `parallel` at a time; answers their sign-in answers in order. */
export async function registerUsers(origin, prefix, userCount, parallel = 8) {
  const tag = Date.now().toString(36);
  const users = new Array(userCount);
  let next = 0;
  async function worker() {
    for (let i = next++; i < userCount; i = next++) {
      const name = `${prefix}${tag}${i}`;
      users[i] = await post(origin, '/auth/register', { username: name, email: `${name}@example.org`, password: 'benchmark-passwort' });
    }
  }
  await Promise.all(Array.from({ length: parallel }, worker));
  return users;
}

/** Registers `userCount` users named after `prefix`, all members of one new server; answers them and its text channel. */
export async function channelWithMembers(origin, prefix, userCount) {
  const tag = Date.now().toString(36);
  const users = [];
  for (let i = 0; i < userCount; i += 1) {
    const name = `${prefix}${tag}${i}`;
    users.push(await post(origin, '/auth/register', { username: name, email: `${name}@example.org`, password: 'benchmark-passwort' }));
  }
  const server = await post(origin, '/servers', { name: prefix }, users[0].token);
  for (const user of users.slice(1)) await post(origin, `/servers/join/${server.invite_code}`, undefined, user.token);
  const headers = { Authorization: `Bearer ${users[0].token}` };
  const channels = await (await fetch(`${origin}/api/servers/${server.id}/channels`, { headers })).json();
  return { users, channelId: channels.channels.find((channel) => channel.type === 'text').id };
}

/** One authenticated connection that follows the channel, answered once its history has arrived. */
export function follow(origin, token, channelId, onFrame) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(`${origin.replace('http', 'ws')}/ws`);
    socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', token })));
    socket.on('error', reject);
    socket.on('message', (data) => {
      const frame = JSON.parse(data.toString());
      if (frame.type === 'auth_success') socket.send(JSON.stringify({ type: 'join_channel', channelId }));
      else if (frame.type === 'message_history') resolve(socket);
      else onFrame?.(frame);
    });
  });
}
