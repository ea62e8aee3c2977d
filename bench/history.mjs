// History benchmark, the measuring step that bench/history.sh runs once a channel holds many messages:
//   node bench/history.mjs measure <origin> <fixture.json> <focused.json>
// prints p50/p99 of joining the channel over the gateway (until its `message_history` arrives; also of a
// channel whose newest messages are far back among all the others) and of
// loading the 50 messages before one at the newest end (the oldest of the joined history), in the middle
// and at the oldest end of the channel, through the REST endpoint the web client pages with.
import { readFileSync } from 'node:fs';
import WebSocket from 'ws';

const [step, origin, fixtureFile, focusedFile] = process.argv.slice(2);
if (step !== 'measure') throw new Error('usage: history.mjs measure <origin> <fixture.json> <focused.json>');
const fixture = JSON.parse(readFileSync(fixtureFile, 'utf8'));
const focused = JSON.parse(readFileSync(focusedFile, 'utf8'));
const channelId = fixture.channels[0];
const rounds = 300;
const warmup = 20;

function percentile(sorted, share) {
  return sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * share) - 1)];
}

function report(label, times, size) {
  times.sort((a, b) => a - b);
  console.log(
    `${label.padEnd(36)} ${String(size).padStart(8)} ${percentile(times, 0.5).toFixed(2).padStart(8)} ${percentile(times, 0.99).toFixed(2).padStart(8)}`,
  );
}

// One connection that joins the channel again each time the history of the join before has arrived.
async function measureJoins(label, joined, newestId) {
  const socket = new WebSocket(`${origin.replace('http', 'ws')}/ws`);
  let waiting = null;
  socket.on('message', (data) => {
    const frame = JSON.parse(data.toString());
    if (waiting && /error/.test(frame.type)) waiting.reject(new Error(JSON.stringify(frame)));
    else if (waiting && waiting.type === frame.type) {
      const { resolve } = waiting;
      waiting = null;
      resolve(frame);
    }
  });
  const expect = (type) =>
    new Promise((resolve, reject) => {
      waiting = { type, resolve, reject };
      setTimeout(() => reject(new Error(`no ${type} within 60 s`)), 60_000).unref();
    });
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  let arrived = expect('auth_success');
  socket.send(JSON.stringify({ type: 'auth', token: fixture.askerToken }));
  await arrived;
  const times = [];
  let size = 0;
  for (let round = -warmup; round < rounds; round += 1) {
    arrived = expect('message_history');
    const started = performance.now();
    socket.send(JSON.stringify({ type: 'join_channel', channelId: joined }));
    const history = await arrived;
    if (round >= 0) times.push(performance.now() - started);
    size = history.messages.length;
    if (newestId && history.messages.at(-1)?.id !== newestId) throw new Error('the history does not end with the newest message');
  }
  socket.close();
  report(label, times, size);
}

async function measureOlder(label, messageId) {
  const url = `${origin}/api/channels/${channelId}/messages/around/${messageId}`;
  const headers = { Authorization: `Bearer ${fixture.askerToken}` };
  const times = [];
  let size = 0;
  for (let round = -warmup; round < rounds; round += 1) {
    const started = performance.now();
    const response = await fetch(url, { headers });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${url}: ${response.status} ${JSON.stringify(answer)}`);
    if (round >= 0) times.push(performance.now() - started);
    size = answer.length;
  }
  report(label, times, size);
}

console.log(`channel of ${focused.length} messages              messages   p50 ms   p99 ms`);
await measureJoins('join_channel (message_history)', channelId, focused.at(-1));
await measureJoins('join_channel, a channel quiet long', fixture.channels[1]);
await measureOlder('older page, newest end', focused[focused.length - 100]);
await measureOlder('older page, middle', focused[Math.floor(focused.length / 2)]);
await measureOlder('older page, oldest end', focused[50]);
