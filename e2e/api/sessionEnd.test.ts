import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, GatewayClient, OpenClients } from './gatewayClient';
import {
  call,
  linkToken,
  newCommunity,
  outboxMail,
  register,
  startServer,
  type Account,
  type TestServer,
} from './testServer';

// A sign-in session that ends (a sign-out, a password reset) takes its open gateway connections with it.

const SESSION_ENDED = { code: 4001, reason: 'Deine Sitzung wurde beendet. Bitte melde dich erneut an.' };

let server: TestServer;
let partner: Account;
const open = new OpenClients();

beforeAll(async () => {
  server = await startServer();
  partner = await register(server, 'Partner');
});

afterEach(() => open.closeAll());

afterAll(async () => {
  await server.stop();
});

/** A connection of the token that follows the conversation with `other`. */
async function inConversation(token: string, other: Account): Promise<GatewayClient> {
  const client = await open.signIn(server, token);
  client.send({ type: 'join_dm', targetUserId: other.user.id });
  await client.next('dm_history');
  return client;
}

async function historyOf(reader: Account, other: Account): Promise<string[]> {
  const client = await open.signIn(server, reader.token);
  client.send({ type: 'join_dm', targetUserId: other.user.id });
  return ((await client.next('dm_history')).messages as Array<{ content: string }>).map((m) => m.content);
}

async function resetPassword(account: Account): Promise<void> {
  expect((await call(server, 'POST', '/auth/forgot-password', { email: account.email })).status).toBe(200);
  const token = linkToken(await outboxMail(server, account.email), server.origin, '/reset-password');
  expect((await call(server, 'POST', '/auth/reset-password', { token, password: 'ganz-neu-2027' })).status).toBe(200);
}

function expectEndedWithin(client: GatewayClient, since: number): void {
  expect(client.closed).toBe(true);
  expect({ code: client.closeCode, reason: client.closeReason }).toEqual(SESSION_ENDED);
  expect(Date.now() - since).toBeLessThan(1000);
}

describe.each([
  {
    how: 'a password reset',
    end: (account: Account) => resetPassword(account),
  },
  {
    how: 'a sign-out',
    end: async (account: Account) => {
      expect((await call(server, 'POST', '/auth/logout', undefined, account.token)).status).toBe(200);
    },
  },
])('the connections of a session that $how ended', ({ end }) => {
  it('close within a second with the sign-in code, receive nothing and apply nothing sent afterwards', async () => {
    const account = await register(server, 'Ended');
    const { textChannelId } = await newCommunity(server, account, 'Nach dem Ende', [partner]);
    const [first, second] = [
      await inConversation(account.token, partner),
      await inConversation(account.token, partner),
    ];
    const partnerSide = await inConversation(partner.token, account);

    const ended = end(account);
    // Sent while the session ends: whichever comes first, the message is not stored once the session is over.
    await ended;
    const since = Date.now();
    first.send({ type: 'send_dm', content: 'nach dem Ende', replyTo: null, attachment: null });
    second.send({ type: 'join_channel', channelId: textChannelId });
    expect(await first.waitForClose(1000)).toBe(true);
    expect(await second.waitForClose(1000)).toBe(true);
    expectEndedWithin(first, since);
    expectEndedWithin(second, since);

    partnerSide.send({ type: 'send_dm', content: 'kommt nicht an', replyTo: null, attachment: null });
    expect((await partnerSide.next('new_dm')).message).toMatchObject({ content: 'kommt nicht an' });
    await caughtUp(first, second, partnerSide);
    expect(first.received('new_dm')).toEqual([]);
    expect(second.received('new_dm')).toEqual([]);
    expect(second.received('message_history')).toEqual([]);
    expect(partnerSide.received('new_dm')).toEqual([]);
    expect(await historyOf(partner, account)).toEqual(['kommt nicht an']);
    expect((await call(server, 'GET', '/users/me', undefined, account.token)).status).toBe(401);
  });

  it('cannot open a new connection with the ended token', async () => {
    const account = await register(server, 'Again');
    await end(account);
    const client = await GatewayClient.connect(server);
    client.send({ type: 'auth', token: account.token });
    expect(await client.waitForClose(1000)).toBe(true);
    expect({ code: client.closeCode, reason: client.closeReason }).toEqual(SESSION_ENDED);
    expect(client.received('auth_success')).toEqual([]);
  });
});

describe('signing out on one device', () => {
  it('keeps the other sessions of the user open and served', async () => {
    const laptop = await register(server, 'Devices');
    const login = await call(server, 'POST', '/auth/login', { email: laptop.email, password: laptop.password });
    expect(login.status).toBe(200);
    const phone: Account = { ...laptop, token: login.body.token! };
    const onLaptop = await inConversation(laptop.token, partner);
    const onPhone = await inConversation(phone.token, partner);
    const partnerSide = await inConversation(partner.token, laptop);

    const since = Date.now();
    expect((await call(server, 'POST', '/auth/logout', undefined, laptop.token)).status).toBe(200);
    expect(await onLaptop.waitForClose(1000)).toBe(true);
    expectEndedWithin(onLaptop, since);

    partnerSide.send({ type: 'send_dm', content: 'an das Telefon', replyTo: null, attachment: null });
    expect((await onPhone.next('new_dm')).message).toMatchObject({ content: 'an das Telefon' });
    onPhone.send({ type: 'send_dm', content: 'vom Telefon', replyTo: null, attachment: null });
    expect(
      (await partnerSide.next('new_dm', (frame) => (frame.message as { content: string }).content === 'vom Telefon'))
        .type,
    ).toBe('new_dm');
    expect(onPhone.closed).toBe(false);

    expect((await call(server, 'GET', '/users/me', undefined, phone.token)).status).toBe(200);
    expect((await call(server, 'GET', '/users/me', undefined, laptop.token)).status).toBe(401);
    // The ended token signs out nothing more.
    expect((await call(server, 'POST', '/auth/logout', undefined, laptop.token)).status).toBe(401);
    expect((await call(server, 'GET', '/users/me', undefined, phone.token)).status).toBe(200);
  });

  it('refuses a sign-out without a token', async () => {
    const answer = await call(server, 'POST', '/auth/logout');
    expect(answer.status).toBe(401);
    expect(answer.body.error).toBeTruthy();
  });
});
