import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { GatewayClient, settle, type Frame } from '../api/gatewayClient';
import {
  call,
  newCommunity,
  register,
  repoRoot,
  serverBinary,
  UNLIMITED_USE,
  type Account,
  type TestServer,
} from '../api/testServer';

// One cluster for the whole file: node 1 and node 2 on one PostgreSQL and one Redis, behind a load balancer
// that keeps every client on node 1 while it lives. A node is taken for lost after this silence.
const NODE_EXPIRY_MS = 1500;
const base = Number(process.env.KESTRUN_CLUSTER_PORT ?? 19000);
const clusterScript = path.join(repoRoot, 'scripts/cluster.sh');
const folder = mkdtempSync(path.join(tmpdir(), 'kestrun-cluster-'));

// Only the origin of a test server is used by the request and gateway helpers.
const at = (port: number) => ({ origin: `http://127.0.0.1:${port}` }) as TestServer;
const balancer = at(base);
const node1 = at(base + 1);
const node2 = at(base + 2);

interface Channel {
  id: string;
  type: string;
  category_id: string | null;
}

let anna: Account, bert: Account, carl: Account;
let serverId: string, inviteCode: string;
let general: Channel, voice: Channel;
const clients: GatewayClient[] = [];
/** Few, so that one user reaches the limit with connections on both nodes. */
const CONNECTIONS_PER_USER = 3;

async function signIn(node: TestServer, account: Account): Promise<GatewayClient> {
  const client = await GatewayClient.signIn(node, account.token);
  clients.push(client);
  return client;
}

async function follow(client: GatewayClient, channel: Channel): Promise<Frame> {
  client.send({ type: 'join_channel', channelId: channel.id });
  return client.next('message_history');
}

const METRICS_TOKEN = 'cluster-metrics';
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A counter of the node's /api/metrics. */
async function metric(node: TestServer, name: string): Promise<number> {
  const answer = await fetch(`${node.origin}/api/metrics`, { headers: { authorization: `Bearer ${METRICS_TOKEN}` } });
  const line = (await answer.text()).split('\n').find((entry) => entry.startsWith(`${name} `));
  return Number(line?.split(' ')[1]);
}

/** The ids of the online users a fresh connection of `account` on the node is told of. */
async function onlineSeenOn(node: TestServer, account: Account): Promise<string[]> {
  const observer = await GatewayClient.signIn(node, account.token);
  try {
    return ((await observer.next('online_users_list')).users as Array<{ id: string }>).map((user) => user.id).sort();
  } finally {
    observer.close();
  }
}

/**
 * Sends probes from one existing connection until one reaches the other, and answers after how many ms; every
 * probe that the sender saw acknowledged is also counted at the receiver afterwards.
 */
async function crossesWithin(from: GatewayClient, to: GatewayClient, limitMs: number, label: string) {
  const startedAt = Date.now();
  for (let probe = 1; Date.now() - startedAt < limitMs; probe++) {
    const content = `${label} ${probe}`;
    from.send({ type: 'send_message', content, replyTo: null, attachment: null });
    try {
      await to.next('new_message', (frame) => (frame.message as { content: string }).content === content, 1000);
      return Date.now() - startedAt;
    } catch {
      // Not across yet: the next probe.
    }
  }
  throw new Error(`no message crossed within ${limitMs} ms`);
}

function redisPid(): number {
  return Number(readFileSync(path.join(folder, 'pids/redis'), 'utf8'));
}

const SESSION_ENDED = { code: 4001, reason: 'Deine Sitzung wurde beendet. Bitte melde dich erneut an.' };

/** A password-reset token for the account, made by the operator's command on the shared database. */
function resetToken(account: Account): string {
  const link = execFileSync(serverBinary, [
    'admin',
    'reset-password',
    account.email,
    `--database=postgresql://postgres@127.0.0.1:${base + 32}/kestrun`,
    `--data-dir=${folder}/admin`,
  ]).toString();
  return new URL(link.trim()).searchParams.get('token')!;
}

const contents = (history: Frame) => (history.messages as Array<{ content: string }>).map((m) => m.content);
const isFrom = (account: Account) => (frame: Frame) => frame.userId === account.user.id;

function redis(...args: string[]): string {
  return execFileSync('redis-cli', ['-p', String(base + 79), ...args]).toString();
}

const liveNodes = () => redis('SMEMBERS', 'kestrun:nodes').split('\n').filter(Boolean).sort();
// What a node keeps in Redis about its sessions; each start of a node adds a suffix to its name.
function keptBy(name: string): string {
  const node = liveNodes().find((id) => id.startsWith(`${name}-`));
  return node ? redis('HVALS', `kestrun:node:${node}:state`) : '';
}

beforeAll(async () => {
  execFileSync(clusterScript, ['start', folder], {
    env: {
      ...process.env,
      KESTRUN_CLUSTER_PORT: String(base),
      KESTRUN_NODE_EXPIRY_MS: String(NODE_EXPIRY_MS),
      KESTRUN_CLUSTER_BALANCE: 'first',
      KESTRUN_CLUSTER_VOICE: '0',
      KESTRUN_CLUSTER_NODE_ARGS: [
        '--auth-rate-per-address=100000',
        // Lets a test name the client's address with X-Forwarded-For; the balancer also runs on loopback.
        '--trusted-proxy=127.0.0.1',
        '--log-level=warn',
        `--metrics-token=${METRICS_TOKEN}`,
        ...UNLIMITED_USE.filter((flag) => !flag.startsWith('--gateway-connections-per-user=')),
        `--gateway-connections-per-user=${CONNECTIONS_PER_USER}`,
      ].join(' '),
    },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  [anna, bert, carl] = await Promise.all([
    register(balancer, 'Anna'),
    register(node1, 'Bert'),
    register(node2, 'Carl'),
  ]);
  const created = await call(node1, 'POST', '/servers', { name: 'Zwei Knoten' }, anna.token);
  serverId = created.body.id as string;
  inviteCode = created.body.invite_code as string;
  for (const account of [bert, carl]) {
    const joined = await call(
      node2,
      'POST',
      `/servers/join/${created.body.invite_code as string}`,
      undefined,
      account.token,
    );
    expect(joined.status).toBe(200);
  }
  const list = await call(node2, 'GET', `/servers/${serverId}/channels`, undefined, anna.token);
  const channels = (list.body as unknown as { channels: Channel[] }).channels;
  general = channels.find((channel) => channel.type === 'text')!;
  voice = channels.find((channel) => channel.type === 'voice')!;
});

afterAll(() => {
  clients.forEach((client) => client.close());
  execFileSync(clusterScript, ['stop', folder], { stdio: 'inherit' });
  rmSync(folder, { recursive: true, force: true });
});

describe('the cluster bus when Redis goes away', () => {
  let dora: Account, emil: Account;
  let community: Awaited<ReturnType<typeof newCommunity>>;
  let doraClient: GatewayClient, emilClient: GatewayClient;
  const both = () => [dora, emil].map((account) => account.user.id).sort();
  const contentOf = (frame: Frame) => (frame.message as { content: string }).content;

  beforeAll(async () => {
    [dora, emil] = await Promise.all([register(node1, 'Dora'), register(node2, 'Emil')]);
    community = await newCommunity(node1, dora, 'Ausfall', [emil]);
    [doraClient, emilClient] = await Promise.all([signIn(node1, dora), signIn(node2, emil)]);
    const channel = { id: community.textChannelId, type: 'text', category_id: null };
    await Promise.all([follow(doraClient, channel), follow(emilClient, channel)]);
    await doraClient
      .next('user_online', (frame) => (frame.user as { id: string }).id === emil.user.id, 3000)
      .catch(() => undefined);
  });

  it('delivers again between existing connections after a Redis restart, also what was sent meanwhile', async () => {
    const lostBefore = await metric(node1, 'kestrun_bus_lost_total');
    execFileSync(clusterScript, ['redis-stop', folder]);
    const during = ['waehrend Redis fehlt 1', 'waehrend Redis fehlt 2', 'waehrend Redis fehlt 3'];
    for (const content of during) {
      doraClient.send({ type: 'send_message', content, replyTo: null, attachment: null });
      // Stored and acknowledged to its sender while Redis is away.
      await doraClient.next('new_message', (frame) => contentOf(frame) === content);
    }
    await sleep(500);
    execFileSync(clusterScript, ['redis-start', folder]);
    const restartedAt = Date.now();

    // Held on node 1 and delivered once Redis is back, in their order.
    const late: string[] = [];
    for (let i = 0; i < during.length; i++)
      late.push(contentOf(await emilClient.next('new_message', (frame) => during.includes(contentOf(frame)), 10000)));
    expect(late).toEqual(during);
    const lateAfter = Date.now() - restartedAt;
    const oneToTwo = await crossesWithin(doraClient, emilClient, 10000, 'nach dem Neustart 1→2');
    const twoToOne = await crossesWithin(emilClient, doraClient, 10000, 'nach dem Neustart 2→1');
    await expect.poll(() => onlineSeenOn(node1, dora), { timeout: 5000 }).toEqual(both());
    await expect.poll(() => onlineSeenOn(node2, emil), { timeout: 5000 }).toEqual(both());
    console.info(`Redis restart: held message ${lateAfter} ms, 1→2 ${oneToTwo} ms, 2→1 ${twoToOne} ms after the start`);
    // Every node has its sessions in Redis again, and the loss was counted once and found again.
    await expect.poll(() => keptBy('node1'), { timeout: 3000 }).toContain(dora.user.id);
    await expect.poll(() => keptBy('node2'), { timeout: 3000 }).toContain(emil.user.id);
    expect(await metric(node1, 'kestrun_bus_lost_total')).toBe(lostBefore + 1);
    await expect.poll(() => metric(node1, 'kestrun_bus_recovered_total')).toBe(lostBefore + 1);
    expect(await metric(node1, 'kestrun_bus_messages_dropped_total')).toBe(0);
    // Nobody was shown offline for a moment.
    expect(doraClient.received('user_offline')).toEqual([]);
    expect(emilClient.received('user_offline')).toEqual([]);
  });

  it('agrees on presence and delivers again after Redis was paused for longer than a node lives', async () => {
    const counted = async (name: string) => [await metric(node1, name), await metric(node2, name)];
    const [lostBefore, foundBefore] = [
      await counted('kestrun_bus_lost_total'),
      await counted('kestrun_bus_recovered_total'),
    ];
    const pid = redisPid();
    process.kill(pid, 'SIGSTOP');
    try {
      await sleep(2 * NODE_EXPIRY_MS);
    } finally {
      process.kill(pid, 'SIGCONT');
    }
    const resumedAt = Date.now();
    const oneToTwo = await crossesWithin(doraClient, emilClient, 10000, 'nach der Pause 1→2');
    const twoToOne = await crossesWithin(emilClient, doraClient, 10000, 'nach der Pause 2→1');
    await expect.poll(() => onlineSeenOn(node1, dora), { timeout: 5000 }).toEqual(both());
    await expect.poll(() => onlineSeenOn(node2, emil), { timeout: 5000 }).toEqual(both());
    console.info(`Redis pause: 1→2 ${oneToTwo} ms, 2→1 ${twoToOne} ms, presence ${Date.now() - resumedAt} ms`);
    expect(liveNodes()).toEqual([expect.stringMatching(/^node1-/), expect.stringMatching(/^node2-/)]);
    // Both nodes noticed the silent Redis by their read timeouts, once, and found it again.
    expect(await counted('kestrun_bus_lost_total')).toEqual(lostBefore.map((count) => count + 1));
    await expect.poll(() => counted('kestrun_bus_recovered_total')).toEqual(foundBefore.map((count) => count + 1));
    expect(doraClient.received('user_offline')).toEqual([]);
    expect(emilClient.received('user_offline')).toEqual([]);
  });

  it('brings back the users of a node that was taken for lost while it was cut off', async () => {
    const pid = Number(readFileSync(path.join(folder, 'pids/node2'), 'utf8'));
    process.kill(pid, 'SIGSTOP');
    try {
      // Node 1 ends node 2's sessions and tells Dora that Emil went offline.
      await doraClient.next('user_offline', isFrom(emil), 4 * NODE_EXPIRY_MS);
    } finally {
      process.kill(pid, 'SIGCONT');
    }
    const resumedAt = Date.now();
    await doraClient.next('user_online', (frame) => (frame.user as { id: string }).id === emil.user.id, 5000);
    // Emil heard of himself going offline, and of Dora: both online again on node 2 too.
    await expect.poll(() => onlineSeenOn(node1, dora), { timeout: 5000 }).toEqual(both());
    await expect.poll(() => onlineSeenOn(node2, emil), { timeout: 5000 }).toEqual(both());
    const back = Date.now() - resumedAt;
    const twoToOne = await crossesWithin(emilClient, doraClient, 5000, 'nach dem Ausschluss 2→1');
    const oneToTwo = await crossesWithin(doraClient, emilClient, 5000, 'nach dem Ausschluss 1→2');
    console.info(`node taken for lost: presence ${back} ms, 2→1 ${twoToOne} ms, 1→2 ${oneToTwo} ms after it resumed`);
  });

  it('shows the same online users on both nodes soon after 20 simultaneous sign-ins', async () => {
    const crowd = await Promise.all(Array.from({ length: 20 }, (_, i) => register(i % 2 ? node2 : node1, `Menge${i}`)));
    for (const member of crowd) {
      const joined = await call(node1, 'POST', `/servers/join/${community.inviteCode}`, undefined, member.token);
      expect(joined.status).toBe(200);
    }
    const expected = [dora, emil, ...crowd].map((account) => account.user.id).sort();
    const signedInAt = Date.now();
    const connections = await Promise.all(crowd.map((member, i) => signIn(i % 2 ? node2 : node1, member)));
    const convergedAt = async (node: TestServer, account: Account) => {
      await expect.poll(() => onlineSeenOn(node, account), { timeout: 3 * NODE_EXPIRY_MS }).toEqual(expected);
      return Date.now() - signedInAt;
    };
    const [onNode1, onNode2] = await Promise.all([convergedAt(node1, dora), convergedAt(node2, emil)]);
    console.info(`20 sign-ins: presence complete on node 1 after ${onNode1} ms, on node 2 after ${onNode2} ms`);
    // Each newcomer's client sees everyone: in its list of who is online or in a user_online that came after.
    const seenBy = (client: GatewayClient) =>
      [
        ...new Set([
          ...((client.received('online_users_list')[0]?.users ?? []) as Array<{ id: string }>).map((user) => user.id),
          ...client.received('user_online').map((frame) => (frame.user as { id: string }).id),
        ]),
      ].sort();
    const incomplete = () => connections.filter((client) => seenBy(client).join() !== expected.join()).length;
    await expect.poll(incomplete, { timeout: 3 * NODE_EXPIRY_MS }).toBe(0);
    console.info(`20 sign-ins: every client's view complete after ${Date.now() - signedInAt} ms`);
    // The clients that were there already heard of every newcomer.
    for (const member of crowd) {
      await emilClient.next('user_online', (frame) => (frame.user as { id: string }).id === member.user.id, 3000);
    }
    connections.forEach((client) => client.close());
  });
});

describe('two nodes behind one load balancer', () => {
  let annaClient: GatewayClient, bertClient: GatewayClient;

  it('keeps a client of the balancer on node 1 and its session in Redis', async () => {
    annaClient = await signIn(balancer, anna);
    bertClient = await signIn(node2, bert);
    expect(liveNodes()).toEqual([expect.stringMatching(/^node1-/), expect.stringMatching(/^node2-/)]);
    expect(keptBy('node1')).toContain(anna.user.id);
    expect(keptBy('node2')).toContain(bert.user.id);
  });

  it('delivers a message, typing and an edit to the follower on the other node', async () => {
    await Promise.all([follow(annaClient, general), follow(bertClient, general)]);
    annaClient.send({ type: 'send_message', content: 'Hallo von Knoten 1', replyTo: null, attachment: null });
    const arrived = (await bertClient.next('new_message')).message as { id: string; content: string; user_id: string };
    expect(arrived).toMatchObject({ content: 'Hallo von Knoten 1', user_id: anna.user.id });
    // The sender's own client shows it from the frame too, once.
    await annaClient.next('new_message', (frame) => (frame.message as { id: string }).id === arrived.id);

    bertClient.send({ type: 'typing' });
    expect(await annaClient.next('typing')).toEqual({
      type: 'typing',
      userId: bert.user.id,
      username: bert.username,
      dm: false,
    });

    annaClient.send({ type: 'edit_message', messageId: arrived.id, content: 'Hallo, bearbeitet' });
    expect((await bertClient.next('message_edited')).message).toMatchObject({
      id: arrived.id,
      content: 'Hallo, bearbeitet',
    });
    expect(bertClient.received('typing')).toEqual([]);
    expect(annaClient.received('new_message')).toEqual([]);
  });

  it('shows who comes online and goes offline on the other node', async () => {
    const carlClient = await signIn(node2, carl);
    const online = (await carlClient.next('online_users_list')).users as Array<{ id: string }>;
    expect(online.map((user) => user.id).sort()).toEqual([anna, bert, carl].map((a) => a.user.id).sort());
    await annaClient.next('user_online', (frame) => (frame.user as { id: string }).id === carl.user.id);

    carlClient.close();
    expect(await annaClient.next('user_offline')).toEqual({ type: 'user_offline', userId: carl.user.id });
  });

  it('tells the other node of a channel reorder, but not the one who reordered', async () => {
    const list = await call(node1, 'GET', `/servers/${serverId}/channels`, undefined, anna.token);
    const siblings = (list.body as unknown as { channels: Channel[] }).channels
      .filter((channel) => channel.category_id === general.category_id)
      .reverse()
      .map((channel, position) => ({ id: channel.id, position, category_id: channel.category_id }));
    const answer = await call(
      node1,
      'POST',
      `/servers/${serverId}/channels/reorder`,
      { channels: siblings },
      anna.token,
    );
    expect(answer.status).toBe(200);
    expect(await bertClient.next('channels_reordered')).toEqual({ type: 'channels_reordered', serverId });
    expect(annaClient.received('channels_reordered')).toEqual([]);
  });

  it('keeps uploads where every node finds them', async () => {
    const content = Buffer.from('%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n');
    const form = new FormData();
    form.append('file', new Blob([content], { type: 'application/pdf' }), 'Plan.pdf');
    const uploaded = await fetch(`${node1.origin}/api/upload/attachment`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${bert.token}` },
      body: form,
    });
    expect(uploaded.status).toBe(201);
    const attachment = (await uploaded.json()) as { url: string };
    const served = await fetch(`${node2.origin}/api${attachment.url}`);
    expect(served.status).toBe(200);
    expect(Buffer.from(await served.arrayBuffer())).toEqual(content);

    // Node 2 accepts the file node 1 stored as an attachment.
    bertClient.send({ type: 'send_message', content: ' ', replyTo: null, attachment });
    const message = (await annaClient.next('new_message')).message as { attachments: Array<{ url: string }> };
    expect(message.attachments[0]?.url).toBe(attachment.url);
    await bertClient.next('new_message');
  });

  it('shares voice presence, also with a connection that signs in later on the other node', async () => {
    bertClient.send({ type: 'voice_join', channelId: voice.id });
    expect(await annaClient.next('voice_state_update', isFrom(bert))).toEqual({
      type: 'voice_state_update',
      userId: bert.user.id,
      channelId: voice.id,
      action: 'join',
    });
    const later = await signIn(node1, carl);
    expect(await later.next('voice_state_update', isFrom(bert))).toMatchObject({ channelId: voice.id });
    later.close();
    await annaClient.next('user_offline', isFrom(carl));

    bertClient.send({ type: 'voice_leave' });
    expect(await annaClient.next('voice_state_update', isFrom(bert))).toMatchObject({
      channelId: null,
      action: 'leave',
    });
  });

  it('applies a role given on one node to requests on the other node at once', async () => {
    // Node 2 learns Carl's rights while he has none.
    const before = await call(
      node2,
      'POST',
      `/servers/${serverId}/channels`,
      { name: 'zu-frueh', type: 'text', category_id: null },
      carl.token,
    );
    expect(before.status).toBe(403);
    const role = await call(
      node1,
      'POST',
      `/servers/${serverId}/roles`,
      { name: 'Bauleitung', permissions: 3 | 32 },
      anna.token,
    );
    expect(role.status).toBe(201);
    const given = await call(
      node1,
      'POST',
      `/servers/${serverId}/members/${carl.user.id}/roles/${role.body.id as string}`,
      undefined,
      anna.token,
    );
    expect(given.status).toBe(200);
    await settle();
    const after = await call(
      node2,
      'POST',
      `/servers/${serverId}/channels`,
      { name: 'jetzt-darf-ich', type: 'text', category_id: null },
      carl.token,
    );
    expect(after.status).toBe(201);
  });

  it('ends a session on every node once its password is reset on one', async () => {
    const dora = await register(node1, 'Dora');
    // Node 2 has verified Dora's session and trusts it for a while.
    expect((await call(node2, 'GET', '/users/me', undefined, dora.token)).status).toBe(200);
    expect(
      (await call(node1, 'POST', '/auth/reset-password', { token: resetToken(dora), password: 'ganz-neu-789' })).status,
    ).toBe(200);
    await settle();
    expect((await call(node2, 'GET', '/users/me', undefined, dora.token)).status).toBe(401);
  });

  it('a password reset on node 1 closes the connection on node 2', async () => {
    // A partner of her own: the later tests watch who of the others comes online.
    const [eve, gina] = await Promise.all([register(node1, 'Eve'), register(node1, 'Gina')]);
    const eveOn2 = await signIn(node2, eve);
    eveOn2.send({ type: 'join_dm', targetUserId: gina.user.id });
    await eveOn2.next('dm_history');
    const ginaOn1 = await signIn(node1, gina);
    ginaOn1.send({ type: 'join_dm', targetUserId: eve.user.id });
    await ginaOn1.next('dm_history');

    const token = resetToken(eve);
    expect((await call(node1, 'POST', '/auth/reset-password', { token, password: 'ganz-neu-790' })).status).toBe(200);
    const since = Date.now();
    eveOn2.send({ type: 'send_dm', content: 'nach dem Zurücksetzen', replyTo: null, attachment: null });
    expect(await eveOn2.waitForClose(1000)).toBe(true);
    expect(Date.now() - since).toBeLessThan(1000);
    expect({ code: eveOn2.closeCode, reason: eveOn2.closeReason }).toEqual(SESSION_ENDED);

    ginaOn1.send({ type: 'send_dm', content: 'kommt nicht an', replyTo: null, attachment: null });
    expect((await ginaOn1.next('new_dm')).message).toMatchObject({ content: 'kommt nicht an' });
    await settle();
    expect(eveOn2.received('new_dm')).toEqual([]);
    expect(ginaOn1.received('new_dm')).toEqual([]);
    ginaOn1.close();
    expect(await ginaOn1.waitForClose()).toBe(true);
  });

  it('a sign-out on node 1 closes only the connection of that session on node 2', async () => {
    const fritz = await register(node1, 'Fritz');
    const second = await call(node2, 'POST', '/auth/login', { email: fritz.email, password: fritz.password });
    expect(second.status).toBe(200);
    const [endedOn2, keptOn2] = [
      await signIn(node2, fritz),
      await signIn(node2, { ...fritz, token: second.body.token! }),
    ];

    expect((await call(node1, 'POST', '/auth/logout', undefined, fritz.token)).status).toBe(200);
    expect(await endedOn2.waitForClose(1000)).toBe(true);
    expect({ code: endedOn2.closeCode, reason: endedOn2.closeReason }).toEqual(SESSION_ENDED);
    await settle();
    expect(keptOn2.closed).toBe(false);
    expect((await call(node2, 'GET', '/users/me', undefined, second.body.token)).status).toBe(200);
    keptOn2.close();
    expect(await keptOn2.waitForClose()).toBe(true);
  });

  it('paces a member in slow mode across nodes', async () => {
    const created = await call(
      node1,
      'POST',
      `/servers/${serverId}/channels`,
      { name: 'langsam', type: 'text', category_id: null },
      anna.token,
    );
    const slow = created.body as unknown as Channel;
    const changed = await call(
      node1,
      'PATCH',
      `/servers/${serverId}/channels/${slow.id}`,
      { slowmode_seconds: 60 },
      anna.token,
    );
    expect(changed.status).toBe(200);
    const onNode1 = await signIn(node1, bert);
    await Promise.all([follow(bertClient, slow), follow(onNode1, slow)]);
    bertClient.send({ type: 'send_message', content: 'erste', replyTo: null, attachment: null });
    await bertClient.next('new_message', (frame) => (frame.message as { content: string }).content === 'erste');
    onNode1.send({ type: 'send_message', content: 'zu schnell', replyTo: null, attachment: null });
    const refusal = await onNode1.next('slowmode_error');
    expect(refusal.channelId).toBe(slow.id);
    expect(refusal.retryAfter).toBeGreaterThan(55);
    expect(refusal.retryAfter).toBeLessThanOrEqual(60);
    onNode1.close();

    // Two messages at once on the two nodes: one passes, the other is refused.
    const carlOn1 = await signIn(node1, carl);
    const carlOn2 = await signIn(node2, carl);
    await Promise.all([follow(carlOn1, slow), follow(carlOn2, slow)]);
    const simultaneous = (frame: Frame) => (frame.message as { content: string }).content === 'gleichzeitig';
    for (const client of [carlOn1, carlOn2])
      client.send({ type: 'send_message', content: 'gleichzeitig', replyTo: null, attachment: null });
    await bertClient.next('new_message', simultaneous);
    await Promise.any([carlOn1.next('slowmode_error'), carlOn2.next('slowmode_error')]);
    await settle();
    expect(bertClient.received('new_message').filter(simultaneous)).toEqual([]);
    carlOn1.close();
    carlOn2.close();
    await follow(bertClient, general);
  });

  it('holds an address that failed on one node on the other too, but not a fresh one', async () => {
    const owner = await register(node1, 'Ziel');
    const signInFrom = async (node: TestServer, address: string, password: string) =>
      (
        await fetch(`${node.origin}/api/auth/login`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Forwarded-For': address },
          body: JSON.stringify({ email: owner.email, password }),
        })
      ).status;
    const guesses: number[] = [];
    for (let i = 1; i <= 10; i += 1) guesses.push(await signInFrom(node1, `198.51.100.${i}`, `geraten-${i}`));
    expect(guesses).toEqual(Array(10).fill(401));
    expect(await signInFrom(node2, '198.51.100.4', owner.password)).toBe(429);
    expect(await signInFrom(node2, '203.0.113.4', owner.password)).toBe(200);
  });

  it('counts the connections of a user on both nodes against one limit', async () => {
    const emil = await register(node1, 'Emil');
    const admitted = [await signIn(node1, emil), await signIn(node1, emil), await signIn(node2, emil)];
    expect(admitted).toHaveLength(CONNECTIONS_PER_USER);

    const onNode2 = await GatewayClient.connect(node2);
    onNode2.send({ type: 'auth', token: emil.token });
    expect(await onNode2.waitForClose()).toBe(true);
    expect(onNode2.closeCode).toBe(1008);
    expect(onNode2.received('auth_success')).toEqual([]);
    expect(admitted.filter((client) => client.closed)).toEqual([]);

    // Once one on node 1 is closed, node 2 hears of it and admits a new one.
    admitted[0]!.close();
    await admitted[0]!.waitForClose();
    await expect
      .poll(
        async () => {
          const client = await GatewayClient.connect(node2);
          client.send({ type: 'auth', token: emil.token });
          const signedIn = await client
            .next('auth_success', () => true, 500)
            .then(
              () => true,
              () => false,
            );
          client.close();
          return signedIn;
        },
        { timeout: 5000 },
      )
      .toBe(true);
    admitted.forEach((client) => client.close());
  });

  it('outlives a PostgreSQL restart under load on both nodes without losing or doubling a message', async () => {
    const BRIEFLY_UNAVAILABLE = 'Der Dienst ist gerade kurz nicht erreichbar. Bitte versuche es gleich noch einmal.';
    // Two members of their own, so that the presence of the others stays as the later tests expect it.
    const [dora, emil] = await Promise.all([register(balancer, 'Dora'), register(balancer, 'Emil')]);
    for (const account of [dora, emil])
      expect((await call(node1, 'POST', `/servers/join/${inviteCode}`, undefined, account.token)).status).toBe(200);
    const sender = await signIn(node1, dora);
    const follower = await signIn(node2, emil);
    await follow(sender, general);
    await follow(follower, general);
    const outcomes: Array<{ content: string; outcome: string; answeredAt: number }> = [];
    let sending = true;
    const loop = (async () => {
      for (let n = 1; sending; n += 1) {
        const content = `Neustart ${n}`;
        const errorsBefore = sender.received('message_error').length;
        sender.send({ type: 'send_message', content, replyTo: null, attachment: null });
        let outcome = '';
        for (const until = Date.now() + 3000; !outcome && Date.now() < until;) {
          if (
            sender.received('new_message').some((frame) => (frame.message as { content: string }).content === content)
          )
            outcome = 'acknowledged';
          else if (sender.received('message_error').length > errorsBefore)
            outcome = String(sender.received('message_error')[errorsBefore]!.error);
          else await new Promise((resolve) => setTimeout(resolve, 10));
        }
        outcomes.push({ content, outcome, answeredAt: Date.now() });
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    })();
    const postgres = path.join(repoRoot, 'scripts/postgres.sh');
    await new Promise((resolve) => setTimeout(resolve, 500));
    execFileSync(postgres, ['stop', path.join(folder, 'pg')]);
    const stoppedAt = Date.now();
    await new Promise((resolve) => setTimeout(resolve, 2000));
    execFileSync(postgres, ['resume', path.join(folder, 'pg'), String(base + 32)]);
    const resumedAt = Date.now();
    const recovered = () => outcomes.find((entry) => entry.answeredAt > resumedAt && entry.outcome === 'acknowledged');
    await expect.poll(() => recovered() !== undefined, { timeout: 15_000, interval: 50 }).toBe(true);
    for (const node of [node1, node2])
      await expect.poll(async () => (await call(node, 'GET', '/healthz')).status, { timeout: 10_000 }).toBe(200);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    sending = false;
    await loop;
    console.log(`first acknowledged send ${recovered()!.answeredAt - resumedAt} ms after PostgreSQL was back`);

    expect(outcomes.every((entry) => entry.outcome !== '')).toBe(true);
    const refused = outcomes.filter((entry) => entry.outcome !== 'acknowledged');
    expect(refused.filter((entry) => entry.answeredAt > stoppedAt).length).toBeGreaterThan(3);
    expect(new Set(refused.map((entry) => entry.outcome))).toEqual(new Set([BRIEFLY_UNAVAILABLE]));
    const afterwards = outcomes.filter((entry) => entry.answeredAt > recovered()!.answeredAt);
    expect(afterwards.length).toBeGreaterThan(3);
    expect(afterwards.every((entry) => entry.outcome === 'acknowledged')).toBe(true);

    // The follower on the other node got every acknowledged message live, once, and none that was refused.
    const acknowledged = outcomes.filter((entry) => entry.outcome === 'acknowledged').map((entry) => entry.content);
    await expect
      .poll(() => follower.received('new_message').length, { timeout: 5000 })
      .toBeGreaterThanOrEqual(acknowledged.length);
    const delivered = follower
      .received('new_message')
      .map((frame) => (frame.message as { content: string }).content)
      .filter((content) => content.startsWith('Neustart '));
    expect(delivered).toEqual(acknowledged);
    const history = contents(await follow(follower, general)).filter((content) => content.startsWith('Neustart '));
    expect(history).toEqual(acknowledged.slice(-history.length));
    expect(new Set(history).size).toBe(history.length);
    sender.close();
    follower.close();
  });

  it('moves a client of a lost node to the other node without losing what was acknowledged', async () => {
    // A fresh connection of Bert's on node 2 watches, with no frames left over from earlier tests.
    const watcher = await signIn(node2, bert);
    await follow(watcher, general);
    annaClient.send({ type: 'send_message', content: 'vor dem Ausfall', replyTo: null, attachment: null });
    await watcher.next('new_message', (frame) => (frame.message as { content: string }).content === 'vor dem Ausfall');
    await annaClient.next('new_message');
    // Carl is online on node 1 alone and does not come back.
    const carlOnNode1 = await signIn(node1, carl);
    await watcher.next('user_online', (frame) => (frame.user as { id: string }).id === carl.user.id);

    const lost = liveNodes().find((id) => id.startsWith('node1-'))!;
    const node1Pid = Number(readFileSync(path.join(folder, 'pids/node1'), 'utf8'));
    const killedAt = Date.now();
    process.kill(node1Pid, 'SIGKILL');
    expect(await annaClient.waitForClose()).toBe(true);
    expect(await carlOnNode1.waitForClose()).toBe(true);
    watcher.send({ type: 'send_message', content: 'waehrend des Ausfalls', replyTo: null, attachment: null });

    // Node 2 ends node 1's sessions once node 1 has been silent for the expiry and a heartbeat has noticed.
    await watcher.next('user_offline', isFrom(carl), 3 * NODE_EXPIRY_MS);
    expect(Date.now() - killedAt).toBeLessThan(2 * NODE_EXPIRY_MS + 1000);
    await watcher.next('user_offline', isFrom(anna));
    expect(liveNodes()).toEqual([expect.stringMatching(/^node2-/)]);
    // What node 1 kept about its sessions expires with it.
    await expect.poll(() => redis('EXISTS', `kestrun:node:${lost}:state`).trim(), { timeout: 1000 }).toBe('0');

    // The client reconnects 3000 ms after the close, through the balancer, and follows its channel again.
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, killedAt + 3000 - Date.now())));
    const again = await signIn(balancer, anna);
    expect(keptBy('node2')).toContain(anna.user.id);
    expect(contents(await follow(again, general))).toEqual(
      expect.arrayContaining(['Hallo, bearbeitet', 'vor dem Ausfall', 'waehrend des Ausfalls']),
    );
    await watcher.next('user_online', (frame) => (frame.user as { id: string }).id === anna.user.id);
    again.send({ type: 'send_message', content: 'wieder da', replyTo: null, attachment: null });
    const back = await watcher.next(
      'new_message',
      (frame) => (frame.message as { content: string }).content === 'wieder da',
    );
    expect((back.message as { user_id: string }).user_id).toBe(anna.user.id);
  });
});
