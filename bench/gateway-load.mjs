// Gateway load: N authenticated connections follow one channel while one sender posts messages at a fixed
// rate. Reports delivered frames per second, delivery latency (p50/p99) and the server's resident memory per
// idle connection. Talks to a kestrun-server on loopback that gateway-load.sh starts.
//   node bench/gateway-load.mjs <origin> <server-pid> [connections] [messages-per-second] [seconds] [users]
import { channelWithMembers, follow, rssKiB } from './gatewayBench.mjs';

const [origin, serverPid, connections = '10000', rate = '20', seconds = '10', userCount = '50'] = process.argv.slice(2);
const total = Number(connections);


const { users, channelId } = await channelWithMembers(origin, 'last', Number(userCount));

let delivered = 0;
const latencies = [];
let measuring = false;

const rssBefore = rssKiB(serverPid);
const started = Date.now();
const sockets = [];
const batch = 200;
for (let i = 0; i < total; i += batch) {
  const opening = [];
  for (let j = i; j < Math.min(total, i + batch); j += 1) {
    opening.push(
      follow(origin, users[j % users.length].token, channelId, (frame) => {
        if (frame.type !== 'new_message' || !measuring) return;
        delivered += 1;
        latencies.push(Date.now() - Number(frame.message.content));
      }),
    );
  }
  sockets.push(...(await Promise.all(opening)));
}
console.log(`${total} connections open and following in ${((Date.now() - started) / 1000).toFixed(1)} s`);
await new Promise((resolve) => setTimeout(resolve, 2000));
const rssIdle = rssKiB(serverPid);
console.log(`server RSS: ${(rssBefore / 1024).toFixed(1)} MiB before, ${(rssIdle / 1024).toFixed(1)} MiB with ${total} idle connections`);
console.log(`per idle connection: ${(((rssIdle - rssBefore) * 1024) / total / 1024).toFixed(1)} KiB`);

const sender = await follow(origin, users[0].token, channelId);
measuring = true;
const sendStart = Date.now();
const sent = Number(rate) * Number(seconds);
for (let i = 0; i < sent; i += 1) {
  sender.send(JSON.stringify({ type: 'send_message', content: String(Date.now()), replyTo: null, attachment: null }));
  const next = sendStart + ((i + 1) * 1000) / Number(rate);
  await new Promise((resolve) => setTimeout(resolve, Math.max(0, next - Date.now())));
}
const expected = sent * total;
const deadline = Date.now() + 30_000;
while (delivered < expected && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
const elapsed = (Date.now() - sendStart) / 1000;
latencies.sort((a, b) => a - b);
const pct = (p) => latencies[Math.min(latencies.length - 1, Math.floor((p / 100) * latencies.length))] ?? NaN;
console.log(`sent ${sent} messages at ${rate}/s; delivered ${delivered} of ${expected} frames in ${elapsed.toFixed(1)} s`);
console.log(`delivered frames per second: ${(delivered / elapsed).toFixed(0)}`);
console.log(`delivery latency: p50 ${pct(50)} ms, p99 ${pct(99)} ms`);
for (const socket of [...sockets, sender]) socket.terminate();
process.exit(0);
