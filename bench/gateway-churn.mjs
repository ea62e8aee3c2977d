// Gateway churn: opens and closes authenticated connections that follow one channel, a batch at a time, and
// reports the server's resident memory before and after, and what its metrics still count as held. A server
// that releases every closed connection ends where it started. Talks to a kestrun-server on loopback that
// gateway-churn.sh starts.
//   node bench/gateway-churn.mjs <origin> <server-pid> [cycles] [concurrent] [users]
import { channelWithMembers, follow, rssKiB } from './gatewayBench.mjs';

const [origin, serverPid, cyclesText = '10000', concurrentText = '100', userCount = '50'] = process.argv.slice(2);
const cycles = Number(cyclesText);
const concurrent = Number(concurrentText);

const mib = (kib) => (kib / 1024).toFixed(1);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { users, channelId } = await channelWithMembers(origin, 'wechsel', Number(userCount));

async function gauges() {
  const headers = { Authorization: `Bearer ${process.env.KESTRUN_METRICS_TOKEN}` };
  const text = await (await fetch(`${origin}/api/metrics`, { headers })).text();
  const read = (name) => Number(new RegExp(`^${name} (\\d+)$`, 'm').exec(text)?.[1] ?? NaN);
  return { links: read('kestrun_socket_links_live'), sessions: read('kestrun_gateway_sessions_live') };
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
    const batch = await Promise.all(Array.from({ length: size }, (_, i) => follow(origin, users[(done + i) % users.length].token, channelId)));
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
const rssBefore = rssKiB(serverPid);
const started = Date.now();
await churn(cycles);
const seconds = (Date.now() - started) / 1000;
const held = await settled();
const rssAfter = rssKiB(serverPid);
console.log(`${cycles} open/close cycles (${concurrent} at a time) in ${seconds.toFixed(1)} s, ${(cycles / seconds).toFixed(0)} per second`);
console.log(`server RSS: ${mib(rssBefore)} MiB before, ${mib(rssAfter)} MiB after the cycles`);
console.log(`growth per cycle: ${(((rssAfter - rssBefore) * 1024) / cycles / 1024).toFixed(2)} KiB`);
console.log(`held after all closed: ${held.links} socket links, ${held.sessions} gateway sessions`);
process.exit(0);
