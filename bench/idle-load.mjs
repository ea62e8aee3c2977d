// Idle gateway connections: opens N connections that sign in and then stay silent, spread over several
// processes and bound in turn to the given loopback source addresses (one address has only the system's
// range of client ports). Prints one JSON line: how many opened, how long opening took, the server's resident
// memory before and with them, and what stopped the opening early, if anything did.
//   node bench/idle-load.mjs <origin> <server-pid> <connections> [source addresses, comma-separated]
// IDLE_PROCESSES sets the number of client processes (default: one per 8,000 connections, 2 to 8);
// IDLE_OPEN_SECONDS bounds the opening (default 300).
import { fork } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';

const IN_FLIGHT = 200; // per process: enough to keep the server busy, few enough not to trip its header timeout

/** One connection that signs in; answers once the server has accepted the sign-in. */
function openIdle(url, token, localAddress) {
  return new Promise((resolve, reject) => {
    const options = { perMessageDeflate: false, handshakeTimeout: 30_000 };
    if (localAddress) options.localAddress = localAddress;
    const socket = new WebSocket(url, options);
    let signedIn = false;
    socket.on('error', (error) => (signedIn ? undefined : reject(error)));
    socket.on('close', () => signedIn || reject(new Error('closed before the sign-in was accepted')));
    socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', token })));
    socket.on('message', (data) => {
      if (signedIn || !data.toString().includes('"auth_success"')) return;
      signedIn = true;
      resolve(socket);
    });
  });
}

/** A client process: opens its share, keeps the first error, stops opening after it. */
function runChild() {
  const sockets = [];
  process.on('message', async (order) => {
    if (order.op === 'close') {
      for (const socket of sockets) socket.terminate();
      process.exit(0);
    }
    const { url, tokens, sources, count, first, deadline } = order;
    let next = 0;
    let error = null;
    const worker = async () => {
      while (!error && next < count && Date.now() < deadline) {
        const index = first + next;
        next += 1;
        try {
          sockets.push(await openIdle(url, tokens[index % tokens.length], sources[index % sources.length]));
        } catch (failure) {
          error ??= failure.code ? `${failure.code} (${failure.message})` : failure.message;
        }
      }
    };
    await Promise.all(Array.from({ length: Math.min(IN_FLIGHT, count) }, worker));
    process.send({ opened: sockets.length, error: error ?? (sockets.length < count ? 'time limit' : null) });
  });
}

async function main() {
  const [origin, serverPid, connectionsArgument, sourcesArgument = ''] = process.argv.slice(2);
  const { channelWithMembers, rssKiB } = await import('./gatewayBench.mjs');
  const connections = Number(connectionsArgument);
  const processes = Number(
    process.env.IDLE_PROCESSES ?? Math.min(8, Math.max(2, Math.ceil(connections / 8000))),
  );
  const openSeconds = Number(process.env.IDLE_OPEN_SECONDS ?? 300);
  const sources = sourcesArgument.split(',').filter(Boolean);
  const { users } = await channelWithMembers(origin, 'idle', 50);
  const tokens = users.map((user) => user.token);
  const url = `${origin.replace('http', 'ws')}/ws`;

  const children = Array.from({ length: processes }, () => fork(fileURLToPath(import.meta.url), ['child']));
  await new Promise((resolve) => setTimeout(resolve, 500));
  const rssBefore = rssKiB(serverPid);
  const started = Date.now();
  const deadline = started + openSeconds * 1000;
  const share = Math.ceil(connections / processes);
  const answers = await Promise.all(
    children.map(
      (child, i) =>
        new Promise((resolve) => {
          child.once('message', resolve);
          const first = i * share;
          const count = Math.max(0, Math.min(share, connections - first));
          child.send({ url, tokens, sources: sources.length ? sources : [undefined], count, first, deadline });
        }),
    ),
  );
  const seconds = (Date.now() - started) / 1000;
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const rssIdle = rssKiB(serverPid);
  for (const child of children) child.send({ op: 'close' });
  const opened = answers.reduce((sum, answer) => sum + answer.opened, 0);
  console.log(
    JSON.stringify({
      asked: connections,
      opened,
      openSeconds: Number(seconds.toFixed(2)),
      rssBeforeKiB: rssBefore,
      rssKiB: rssIdle,
      kibPerConnection: Number(((rssIdle - rssBefore) / Math.max(1, opened)).toFixed(2)),
      error: answers.map((answer) => answer.error).find(Boolean) ?? null,
    }),
  );
  process.exit(0);
}

if (process.argv[2] === 'child') runChild();
else await main();
