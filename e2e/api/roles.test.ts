import { randomUUID } from 'node:crypto';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { caughtUp, OpenClients, queryRows } from './gatewayClient';
import { call, register, startServer, type Account, type ApiAnswer, type TestServer } from './testServer';

interface Role {
  id: string;
  name: string;
  color: string;
  permissions: number;
  position: number;
  hoist: boolean;
  mentionable: boolean;
  icon: string | null;
}

interface Channel {
  id: string;
  name: string;
}

const SEE = 1;
const SEND = 2;
const BAN_MEMBERS = 16;
const MANAGE_ROLES = 64;
const ADMINISTRATOR = 128;

const NO_RIGHT = 'Dafür fehlt dir die Berechtigung.';
const SIGNED_OUT = 'Nicht angemeldet. Bitte melde dich erneut an.';
const NO_SERVER = 'Server nicht gefunden.';
const NO_ROLE = 'Rolle nicht gefunden.';
const NO_MEMBER = 'Mitglied nicht gefunden.';
const NO_CHANNEL = 'Kanal nicht gefunden.';
const ROLE_ABOVE = 'Du kannst nur Rollen unterhalb deiner höchsten Rolle bearbeiten.';
const BITS_ABOVE = 'Du kannst keine Berechtigungen vergeben oder entziehen, die du selbst nicht hast.';
const MEMBER_ABOVE = 'Du kannst nur Rollen von Mitgliedern unterhalb deiner höchsten Rolle ändern.';

let server: TestServer;
// `manager` holds "Verwalter" (MANAGE_ROLES); `senior` holds "Leitung", which ranks above it; `member` holds
// only the everyone role; `stranger` belongs to another server.
let owner: Account, manager: Account, senior: Account, member: Account, stranger: Account;
let serverId: string, otherServerId: string;
let leitung: Role, verwalter: Role, everyone: Role;
const open = new OpenClients();

/** One refused or accepted request of a table: who sends it, what comes back. */
interface Case {
  why: string;
  account?: Account;
  status: number;
  error?: string;
}

function outcome(why: string, answer: ApiAnswer) {
  return { why, status: answer.status, error: answer.body.error };
}

async function expectTable(cases: Case[], send: (row: Case) => Promise<ApiAnswer>): Promise<void> {
  for (const row of cases) {
    expect(outcome(row.why, await send(row))).toEqual({ why: row.why, status: row.status, error: row.error });
  }
}

const rolesPath = (path = '') => `/servers/${serverId}/roles${path}`;

async function roles(): Promise<Role[]> {
  return (await call(server, 'GET', rolesPath(), undefined, owner.token)).body as unknown as Role[];
}

async function newRole(name: string, permissions: number, account = owner): Promise<Role> {
  const made = await call(server, 'POST', rolesPath(), { name, color: '#99aab5', permissions }, account.token);
  expect(made.status).toBe(201);
  return made.body as unknown as Role;
}

const give = (user: Account, role: Role, account?: Account, method = 'POST') =>
  call(server, method, `/servers/${serverId}/members/${user.user.id}/roles/${role.id}`, undefined, account?.token);

async function newChannel(name: string, type = 'text'): Promise<Channel> {
  const made = await call(server, 'POST', `/servers/${serverId}/channels`, { name, type }, owner.token);
  expect(made.status).toBe(201);
  return made.body as unknown as Channel;
}

const overwrite = (channel: Channel, role: Role, allow: number, deny: number, account?: Account) =>
  call(server, 'PUT', `/channels/${channel.id}/permissions/${role.id}`, { allow, deny }, account?.token);

async function channelIds(account: Account): Promise<string[]> {
  const list = await call(server, 'GET', `/servers/${serverId}/channels`, undefined, account.token);
  return (list.body as unknown as { channels: Channel[] }).channels.map((channel) => channel.id);
}

/** The audit rows of one action that mention `text`, as "actor|details". */
const auditRows = (action: string, text: string) =>
  queryRows(
    server,
    `SELECT actor_id, details FROM audit_log WHERE server_id = '${serverId}' AND action = '${action}' ` +
      `AND details LIKE '%${text}%' ORDER BY created_at`,
  ).map((row) => {
    const [actor, details] = row.split('|');
    return { actor, details: JSON.parse(details!) as Record<string, unknown> };
  });

beforeAll(async () => {
  server = await startServer();
  [owner, manager, senior, member, stranger] = await Promise.all([
    register(server, 'Owner'),
    register(server, 'Manager'),
    register(server, 'Senior'),
    register(server, 'Member'),
    register(server, 'Stranger'),
  ]);
  const created = await call(server, 'POST', '/servers', { name: 'Rollenspiel' }, owner.token);
  serverId = created.body.id as string;
  const code = created.body.invite_code as string;
  for (const account of [manager, senior, member])
    await call(server, 'POST', `/servers/join/${code}`, undefined, account.token);
  otherServerId = (await call(server, 'POST', '/servers', { name: 'Anderswo' }, stranger.token)).body.id as string;
  // Each new role goes directly above the everyone role: Leitung ends up above Verwalter.
  leitung = await newRole('Leitung', SEE | SEND);
  verwalter = await newRole('Verwalter', SEE | SEND | MANAGE_ROLES);
  expect((await give(senior, leitung, owner)).status).toBe(200);
  expect((await give(manager, verwalter, owner)).status).toBe(200);
  everyone = (await roles()).find((role) => role.name === 'everyone')!;
});

afterEach(() => open.closeAll());
afterAll(async () => server?.stop());

describe('creating roles', () => {
  it('puts the new role directly above the everyone role and moves the others up', async () => {
    const memberClient = await open.signIn(server, member.token);
    const before = await roles();
    const made = await call(
      server,
      'POST',
      rolesPath(),
      { name: 'Neue Rolle', color: '#99aab5', permissions: 3 },
      manager.token,
    );
    expect(made.status).toBe(201);
    const role = made.body as unknown as Role;
    expect(role).toMatchObject({ name: 'Neue Rolle', color: '#99aab5', permissions: 3, position: 1, icon: null });
    expect(typeof role.id).toBe('string');

    const after = await roles();
    expect(after.map((r) => r.name)).toEqual([
      ...before.filter((r) => r.name !== 'everyone').map((r) => r.name),
      'Neue Rolle',
      'everyone',
    ]);
    for (const old of before.filter((r) => r.name !== 'everyone'))
      expect(after.find((r) => r.id === old.id)!.position).toBe(old.position + 1);
    expect(after.find((r) => r.name === 'everyone')!.position).toBe(0);
    expect(await memberClient.next('refresh_members')).toEqual({ type: 'refresh_members', serverId });
    expect(auditRows('role_created', role.id)).toEqual([
      { actor: manager.user.id, details: { roleId: role.id, name: 'Neue Rolle' } },
    ]);
  });

  it('is refused to whoever may not manage roles or grants rights they lack', async () => {
    const body = { name: 'Neue Rolle', color: '#99aab5', permissions: 3 };
    await expectTable(
      [
        { why: 'signed out', status: 401, error: SIGNED_OUT },
        { why: 'stranger', account: stranger, status: 404, error: NO_SERVER },
        { why: 'member without the right', account: member, status: 403, error: NO_RIGHT },
        { why: 'holder of a higher role without the right', account: senior, status: 403, error: NO_RIGHT },
      ],
      (row) => call(server, 'POST', rolesPath(), body, row.account?.token),
    );
    const count = (await roles()).length;
    const granting: Array<Case & { permissions: number }> = [
      {
        why: 'administrator by a manager',
        account: manager,
        permissions: ADMINISTRATOR,
        status: 403,
        error: BITS_ABOVE,
      },
      { why: 'banning by a manager', account: manager, permissions: BAN_MEMBERS, status: 403, error: BITS_ABOVE },
    ];
    await expectTable(granting, (row) =>
      call(
        server,
        'POST',
        rolesPath(),
        { ...body, permissions: (row as (typeof granting)[number]).permissions },
        row.account?.token,
      ),
    );
    expect((await roles()).length).toBe(count);
    const admins = await newRole('Admins', ADMINISTRATOR);
    expect(admins.permissions).toBe(ADMINISTRATOR);
  });

  it('refuses bad names, colours and bits with a clear text', async () => {
    const cases: Array<{ body: Record<string, unknown>; error: string }> = [
      { body: { name: '   ', color: '#99aab5', permissions: 3 }, error: 'Bitte gib einen Rollennamen ein.' },
      {
        body: { name: 'x'.repeat(101), color: '#99aab5', permissions: 3 },
        error: 'Der Rollenname darf höchstens 100 Zeichen lang sein.',
      },
      {
        body: { name: 'everyone', color: '#99aab5', permissions: 3 },
        error: 'Der Name „everyone“ gehört der Rolle aller Mitglieder. Bitte wähle einen anderen Namen.',
      },
      {
        body: { name: 'Rot', color: 'red', permissions: 3 },
        error: 'Die Farbe muss ein „#“ mit sechs Hex-Ziffern sein, zum Beispiel #99aab5.',
      },
      {
        body: { name: 'Rot', color: '#ff00001', permissions: 3 },
        error: 'Die Farbe muss ein „#“ mit sechs Hex-Ziffern sein, zum Beispiel #99aab5.',
      },
      {
        body: { name: 'Rot', color: '#ff0000', permissions: 512 },
        error: 'Unbekannte Berechtigung: erlaubt sind nur die Bits 1 bis 256 (zusammen höchstens 511).',
      },
      {
        body: { name: 'Rot', color: '#ff0000', permissions: 'alle' },
        error: 'Das Feld "permissions" muss eine ganze Zahl sein.',
      },
    ];
    for (const refused of cases) {
      const answer = await call(server, 'POST', rolesPath(), refused.body, owner.token);
      expect({ status: answer.status, body: answer.body }).toEqual({ status: 400, body: { error: refused.error } });
    }
  });
});

describe('editing roles', () => {
  it('stores the whole edited role but keeps its place', async () => {
    const helfer = await newRole('Helfer', SEE | SEND);
    const memberClient = await open.signIn(server, member.token);
    const edited = {
      ...helfer,
      name: ' Helfende ',
      color: '#10B981',
      permissions: SEE | SEND | MANAGE_ROLES,
      hoist: true,
      mentionable: true,
      icon: '🛡️',
      position: 99,
    };
    const answer = await call(server, 'PATCH', rolesPath(`/${helfer.id}`), edited, manager.token);
    expect(answer.status).toBe(200);
    const stored = { ...edited, name: 'Helfende', position: helfer.position };
    expect(answer.body).toEqual(stored);
    expect((await roles()).find((role) => role.id === helfer.id)).toEqual(stored);
    expect(await memberClient.next('refresh_members')).toEqual({ type: 'refresh_members', serverId });
    expect(auditRows('role_updated', helfer.id)).toEqual([
      { actor: manager.user.id, details: { roleId: helfer.id, name: 'Helfende' } },
    ]);

    const cleared = await call(server, 'PATCH', rolesPath(`/${helfer.id}`), { ...stored, icon: null }, owner.token);
    expect(cleared.body).toMatchObject({ icon: null, hoist: true });
  });

  it('lets nobody edit a role at or above their own, nor hand out rights they lack', async () => {
    const helfer = await newRole('Helfer2', SEE | SEND | BAN_MEMBERS);
    const patch = (role: Role, change: Partial<Role>, account?: Account) =>
      call(server, 'PATCH', rolesPath(`/${role.id}`), { ...role, ...change }, account?.token);
    await expectTable(
      [
        { why: 'signed out', status: 401, error: SIGNED_OUT },
        { why: 'stranger', account: stranger, status: 404, error: NO_SERVER },
        { why: 'member without the right', account: member, status: 403, error: NO_RIGHT },
      ],
      (row) => patch(helfer, { name: 'Anders' }, row.account),
    );
    const cases: Array<Case & { role: Role; change: Partial<Role> }> = [
      { why: 'own role', account: manager, role: verwalter, change: { name: 'Chef' }, status: 403, error: ROLE_ABOVE },
      {
        why: 'higher role',
        account: manager,
        role: leitung,
        change: { color: '#000000' },
        status: 403,
        error: ROLE_ABOVE,
      },
      {
        why: 'administrator bit',
        account: manager,
        role: helfer,
        change: { permissions: SEE | SEND | BAN_MEMBERS | ADMINISTRATOR },
        status: 403,
        error: BITS_ABOVE,
      },
      {
        why: 'taking a bit the manager lacks',
        account: manager,
        role: helfer,
        change: { permissions: SEE | SEND },
        status: 403,
        error: BITS_ABOVE,
      },
      {
        why: 'unknown role',
        account: owner,
        role: { ...helfer, id: randomUUID() },
        change: {},
        status: 404,
        error: NO_ROLE,
      },
      {
        why: 'everyone bits by a manager',
        account: manager,
        role: everyone,
        change: { permissions: SEE },
        status: 403,
        error: 'Die everyone-Rolle können nur der Besitzer und Administratoren ändern.',
      },
      {
        why: 'everyone renamed by the owner',
        account: owner,
        role: everyone,
        change: { name: 'alle' },
        status: 400,
        error: 'Die everyone-Rolle lässt sich nicht umbenennen.',
      },
      {
        why: 'blank name',
        account: owner,
        role: helfer,
        change: { name: '' },
        status: 400,
        error: 'Bitte gib einen Rollennamen ein.',
      },
      {
        why: 'bad colour',
        account: owner,
        role: helfer,
        change: { color: '#12345g' },
        status: 400,
        error: 'Die Farbe muss ein „#“ mit sechs Hex-Ziffern sein, zum Beispiel #99aab5.',
      },
      {
        why: 'text icon',
        account: owner,
        role: helfer,
        change: { icon: 'Stern' },
        status: 400,
        error: 'Das Rollen-Icon muss ein einzelnes Emoji sein.',
      },
    ];
    await expectTable(cases, (row) => {
      const { role, change } = row as (typeof cases)[number];
      return patch(role, change, row.account);
    });
    const now = await roles();
    expect(now.find((role) => role.id === helfer.id)).toEqual(helfer);
    expect(now.find((role) => role.id === leitung.id)!.color).toBe(leitung.color);

    // A manager may change their own bits on a lower role while the ban bit set from above stays.
    const kept = await patch(helfer, { permissions: SEE | BAN_MEMBERS, hoist: true }, manager);
    expect(kept.body).toMatchObject({ permissions: SEE | BAN_MEMBERS, hoist: true });
  });

  it("lets the owner change the everyone role's bits but not its name or place", async () => {
    const answer = await call(
      server,
      'PATCH',
      rolesPath(`/${everyone.id}`),
      { ...everyone, permissions: SEE | SEND | BAN_MEMBERS, position: 7 },
      owner.token,
    );
    expect(answer.status).toBe(200);
    expect(answer.body).toMatchObject({ name: 'everyone', permissions: SEE | SEND | BAN_MEMBERS, position: 0 });
    const back = await call(server, 'PATCH', rolesPath(`/${everyone.id}`), everyone, owner.token);
    expect(back.body).toMatchObject({ permissions: SEE | SEND });
  });

  it('shows and hides channels live when the bits of a role change', async () => {
    const seen = await channelIds(member);
    expect(seen.length).toBeGreaterThan(0);
    const memberClient = await open.signIn(server, member.token);
    const seniorClient = await open.signIn(server, senior.token);
    const blind = await call(
      server,
      'PATCH',
      rolesPath(`/${everyone.id}`),
      { ...everyone, permissions: SEND },
      owner.token,
    );
    expect(blind.status).toBe(200);
    // The member sees nothing any more; the senior keeps sight through their own role.
    for (const channelId of seen)
      expect(await memberClient.next('channel_deleted', (frame) => frame.channelId === channelId)).toEqual({
        type: 'channel_deleted',
        serverId,
        channelId,
      });
    expect(await channelIds(member)).toEqual([]);

    expect((await call(server, 'PATCH', rolesPath(`/${everyone.id}`), everyone, owner.token)).status).toBe(200);
    for (const channelId of seen)
      expect(
        await memberClient.next('channel_created', (frame) => (frame.channel as Channel).id === channelId),
      ).toMatchObject({ serverId, channel: { id: channelId } });
    expect(await channelIds(member)).toEqual(seen);
    await caughtUp(seniorClient);
    expect(seniorClient.received('channel_deleted')).toEqual([]);
    expect(seniorClient.received('channel_created')).toEqual([]);
  });
});

describe('deleting roles', () => {
  it('removes the role from its holders and tells them', async () => {
    const doomed = await newRole('Vergänglich', SEE | SEND);
    expect((await give(member, doomed, owner)).status).toBe(200);
    const memberClient = await open.signIn(server, member.token);
    const answer = await call(server, 'DELETE', rolesPath(`/${doomed.id}`), undefined, manager.token);
    expect(answer).toMatchObject({ status: 200, body: { success: true } });
    expect((await roles()).map((role) => role.id)).not.toContain(doomed.id);
    expect(queryRows(server, `SELECT COUNT(*) FROM member_roles WHERE role_id = '${doomed.id}'`)).toEqual(['0']);
    expect(await memberClient.next('refresh_members')).toEqual({ type: 'refresh_members', serverId });
    expect(auditRows('role_deleted', doomed.id)).toEqual([
      { actor: manager.user.id, details: { roleId: doomed.id, name: 'Vergänglich' } },
    ]);
  });

  it('never deletes the everyone role nor a role at or above the actor', async () => {
    const lower = await newRole('Bleibt', SEE);
    const remove = (role: Role, account?: Account) =>
      call(server, 'DELETE', rolesPath(`/${role.id}`), undefined, account?.token);
    const cases: Array<Case & { role: Role }> = [
      { why: 'signed out', role: lower, status: 401, error: SIGNED_OUT },
      { why: 'stranger', account: stranger, role: lower, status: 404, error: NO_SERVER },
      { why: 'member without the right', account: member, role: lower, status: 403, error: NO_RIGHT },
      { why: 'own role', account: manager, role: verwalter, status: 403, error: ROLE_ABOVE },
      { why: 'higher role', account: manager, role: leitung, status: 403, error: ROLE_ABOVE },
      { why: 'unknown role', account: owner, role: { ...lower, id: randomUUID() }, status: 404, error: NO_ROLE },
      {
        why: 'everyone role by the owner',
        account: owner,
        role: everyone,
        status: 400,
        error: 'Die everyone-Rolle gehört zu jedem Server und kann nicht gelöscht werden.',
      },
    ];
    await expectTable(cases, (row) => remove((row as (typeof cases)[number]).role, row.account));
    expect((await roles()).map((role) => role.id)).toEqual(
      expect.arrayContaining([lower.id, verwalter.id, leitung.id, everyone.id]),
    );
  });
});

describe('ordering roles', () => {
  const reorder = (roleIds: string[], account?: Account) =>
    call(server, 'PATCH', rolesPath('/reorder'), { roleIds }, account?.token);
  const order = async () => (await roles()).filter((role) => role.name !== 'everyone').map((role) => role.id);

  it('gives the listed roles descending positions, first the highest', async () => {
    const memberClient = await open.signIn(server, member.token);
    const ids = await order();
    const wanted = [...ids].reverse();
    expect((await reorder(wanted, owner)).status).toBe(200);
    const stored = await roles();
    expect(stored.map((role) => [role.id, role.position])).toEqual([
      ...wanted.map((id, index) => [id, wanted.length - index]),
      [everyone.id, 0],
    ]);
    expect(await memberClient.next('refresh_members')).toEqual({ type: 'refresh_members', serverId });
    expect(auditRows('roles_reordered', wanted[0]!).map((row) => row.details)).toEqual([{ roleIds: wanted }]);
    expect((await reorder(ids, owner)).status).toBe(200);
    expect(await order()).toEqual(ids);
  });

  it('lets a manager move only the roles below their own', async () => {
    const ids = await order();
    const mine = ids.indexOf(verwalter.id);
    const below = ids.slice(mine + 1);
    expect(below.length).toBeGreaterThan(1);
    const swapped = [...ids.slice(0, mine + 1), ...below.reverse()];
    expect((await reorder(swapped, manager)).status).toBe(200);
    expect(await order()).toEqual(swapped);

    const withoutOne = swapped.slice(1);
    const ownLowered = [...swapped];
    [ownLowered[mine], ownLowered[mine + 1]] = [ownLowered[mine + 1]!, ownLowered[mine]!];
    const cases: Array<Case & { ids: string[] }> = [
      { why: 'signed out', ids: swapped, status: 401, error: SIGNED_OUT },
      { why: 'stranger', account: stranger, ids: swapped, status: 404, error: NO_SERVER },
      { why: 'member without the right', account: member, ids: swapped, status: 403, error: NO_RIGHT },
      {
        why: 'own role lowered',
        account: manager,
        ids: ownLowered,
        status: 403,
        error: 'Du kannst nur Rollen unterhalb deiner höchsten Rolle verschieben.',
      },
      {
        why: 'a role left out',
        account: owner,
        ids: withoutOne,
        status: 400,
        error: 'Die neue Reihenfolge passt nicht zu den Rollen des Servers.',
      },
      {
        why: 'the everyone role listed',
        account: owner,
        ids: [...swapped, everyone.id],
        status: 400,
        error: 'Die neue Reihenfolge passt nicht zu den Rollen des Servers.',
      },
    ];
    await expectTable(cases, (row) => reorder((row as (typeof cases)[number]).ids, row.account));
    expect(await order()).toEqual(swapped);
  });
});

describe('member roles', () => {
  it('are read by any member, without the everyone role', async () => {
    const path = `/servers/${serverId}/members/${senior.user.id}/roles`;
    const answer = await call(server, 'GET', path, undefined, member.token);
    expect(answer.status).toBe(200);
    expect(answer.body).toEqual([
      expect.objectContaining({
        id: leitung.id,
        name: 'Leitung',
        color: '#99aab5',
        icon: null,
      }),
    ]);
    expect(typeof (answer.body as unknown as Role[])[0]!.position).toBe('number');
    await expectTable(
      [
        { why: 'signed out', status: 401, error: SIGNED_OUT },
        { why: 'stranger', account: stranger, status: 404, error: NO_SERVER },
      ],
      (row) => call(server, 'GET', path, undefined, row.account?.token),
    );
    const unknown = await call(
      server,
      'GET',
      `/servers/${serverId}/members/${stranger.user.id}/roles`,
      undefined,
      member.token,
    );
    expect(outcome('no member', unknown)).toEqual({ why: 'no member', status: 404, error: NO_MEMBER });
  });

  it('are given and taken by those who rank above both the member and the role', async () => {
    const helfer = await newRole('Helferlein', SEE | SEND);
    const banner = await newRole('Bannende', SEE | BAN_MEMBERS);
    const memberClient = await open.signIn(server, member.token);
    expect((await give(member, helfer, manager)).status).toBe(200);
    expect(await memberClient.next('refresh_members')).toEqual({ type: 'refresh_members', serverId });
    const held = async (user: Account) =>
      (
        (await call(server, 'GET', `/servers/${serverId}/members/${user.user.id}/roles`, undefined, member.token))
          .body as unknown as Role[]
      ).map((role) => role.id);
    expect(await held(member)).toEqual([helfer.id]);
    expect((await give(member, helfer, manager)).status).toBe(200); // already held: nothing changes
    expect(auditRows('member_role_added', helfer.id)).toEqual([
      { actor: manager.user.id, details: { userId: member.user.id, roleId: helfer.id, name: 'Helferlein' } },
    ]);

    const cases: Array<Case & { user: Account; role: Role; method?: string }> = [
      { why: 'signed out', user: member, role: helfer, status: 401, error: SIGNED_OUT },
      { why: 'stranger', account: stranger, user: member, role: helfer, status: 404, error: NO_SERVER },
      { why: 'member without the right', account: member, user: member, role: helfer, status: 403, error: NO_RIGHT },
      { why: 'target ranked above', account: manager, user: senior, role: helfer, status: 403, error: MEMBER_ABOVE },
      {
        why: 'taking from a target above',
        account: manager,
        user: senior,
        role: leitung,
        method: 'DELETE',
        status: 403,
        error: MEMBER_ABOVE,
      },
      { why: 'oneself', account: manager, user: manager, role: helfer, status: 403, error: MEMBER_ABOVE },
      {
        why: "the owner's roles",
        account: manager,
        user: owner,
        role: helfer,
        status: 403,
        error: 'Die Rollen des Besitzers kann niemand sonst ändern.',
      },
      { why: 'own role', account: manager, user: member, role: verwalter, status: 403, error: ROLE_ABOVE },
      {
        why: 'role with rights the manager lacks',
        account: manager,
        user: member,
        role: banner,
        status: 403,
        error: 'Du kannst keine Rolle vergeben, die Rechte hat, die dir fehlen.',
      },
      {
        why: 'everyone role',
        account: owner,
        user: member,
        role: everyone,
        status: 400,
        error: 'Die everyone-Rolle hat jedes Mitglied; sie lässt sich weder geben noch nehmen.',
      },
      {
        why: 'unknown role',
        account: owner,
        user: member,
        role: { ...helfer, id: randomUUID() },
        status: 404,
        error: NO_ROLE,
      },
      { why: 'no member', account: owner, user: stranger, role: helfer, status: 404, error: NO_MEMBER },
    ];
    await expectTable(cases, (row) => {
      const { user, role, method } = row as (typeof cases)[number];
      return give(user, role, row.account, method);
    });
    expect(await held(senior)).toEqual([leitung.id]);
    expect(await held(manager)).toEqual([verwalter.id]);

    // The owner may change their own roles.
    expect((await give(owner, helfer, owner)).status).toBe(200);
    expect(await held(owner)).toEqual([helfer.id]);
    expect((await give(owner, helfer, owner, 'DELETE')).status).toBe(200);

    expect((await give(member, helfer, manager, 'DELETE')).status).toBe(200);
    expect(await held(member)).toEqual([]);
    expect(await memberClient.next('refresh_members')).toEqual({ type: 'refresh_members', serverId });
    expect(auditRows('member_role_removed', helfer.id).map((row) => row.details.userId)).toEqual(
      expect.arrayContaining([owner.user.id, member.user.id]),
    );
    expect(auditRows('member_role_removed', `"userId":"${member.user.id}","roleId":"${helfer.id}"`)).toEqual([
      { actor: manager.user.id, details: { userId: member.user.id, roleId: helfer.id, name: 'Helferlein' } },
    ]);
  });

  it('show and hide channels live as they grant or withhold sight', async () => {
    const team = await newRole('Team', SEE | SEND);
    const room = await newChannel('team-raum');
    expect((await overwrite(room, everyone, 0, SEE, owner)).status).toBe(200);
    expect((await overwrite(room, team, SEE, 0, owner)).status).toBe(200);
    expect(await channelIds(member)).not.toContain(room.id);
    const memberClient = await open.signIn(server, member.token);
    const seniorClient = await open.signIn(server, senior.token);

    expect((await give(member, team, manager)).status).toBe(200);
    expect(await memberClient.next('channel_created')).toMatchObject({
      serverId,
      channel: { id: room.id, name: 'team-raum' },
    });
    expect(await channelIds(member)).toContain(room.id);
    expect((await give(member, team, manager, 'DELETE')).status).toBe(200);
    expect(await memberClient.next('channel_deleted')).toEqual({
      type: 'channel_deleted',
      serverId,
      channelId: room.id,
    });
    expect(await channelIds(member)).not.toContain(room.id);
    await caughtUp(seniorClient);
    expect(seniorClient.received('channel_created')).toEqual([]);
    expect(seniorClient.received('channel_deleted')).toEqual([]);
  });
});

describe('channel overwrites', () => {
  it('are stored, listed, removed and take effect live', async () => {
    const room = await newChannel('ankuendigungen');
    const memberClient = await open.signIn(server, member.token);
    const managerClient = await open.signIn(server, manager.token);
    const ownerClient = await open.signIn(server, owner.token);
    const list = async (account = owner) =>
      (await call(server, 'GET', `/channels/${room.id}/permissions`, undefined, account.token)).body;
    expect(await list()).toEqual([]);

    // The deny hides the channel from everyone without a role allowing sight, the manager included.
    expect(await overwrite(room, everyone, 0, SEE, owner)).toMatchObject({ status: 200, body: { success: true } });
    for (const client of [memberClient, managerClient])
      expect(await client.next('channel_deleted')).toEqual({ type: 'channel_deleted', serverId, channelId: room.id });
    expect(await list()).toEqual([{ role_id: everyone.id, allow: 0, deny: SEE }]);
    expect(await channelIds(member)).not.toContain(room.id);
    expect(auditRows('channel_permissions_updated', room.id)).toEqual([
      {
        actor: owner.user.id,
        details: {
          channelId: room.id,
          channelName: 'ankuendigungen',
          roleId: everyone.id,
          roleName: 'everyone',
          allow: 0,
          deny: SEE,
        },
      },
    ]);

    expect((await overwrite(room, everyone, 0, 0, owner)).status).toBe(200);
    for (const client of [memberClient, managerClient])
      expect(await client.next('channel_created')).toMatchObject({ serverId, channel: { id: room.id } });
    expect(await list()).toEqual([]);
    await caughtUp(ownerClient);
    expect(ownerClient.received('channel_created')).toEqual([]);
    expect(ownerClient.received('channel_deleted')).toEqual([]);
  });

  it('stop reaching a member who loses sight, even with the channel open or a seat in it', async () => {
    const room = await newChannel('bald-geschlossen');
    const voice = await newChannel('bald-still', 'voice');
    const memberClient = await open.signIn(server, member.token);
    const ownerClient = await open.signIn(server, owner.token);
    memberClient.send({ type: 'voice_join', channelId: voice.id });
    await memberClient.next('voice_state_update', (frame) => frame.action === 'join');
    for (const client of [memberClient, ownerClient]) {
      client.send({ type: 'join_channel', channelId: room.id });
      await client.next('message_history');
    }
    ownerClient.send({ type: 'send_message', content: 'Noch offen', replyTo: null, attachment: null });
    const posted = await memberClient.next('new_message');
    const messageId = (posted.message as { id: string }).id;

    for (const channel of [room, voice]) expect((await overwrite(channel, everyone, 0, SEE, owner)).status).toBe(200);
    for (const channel of [room, voice])
      expect(await memberClient.next('channel_deleted', (frame) => frame.channelId === channel.id)).toMatchObject({
        serverId,
      });
    expect(await memberClient.next('voice_state_update', (frame) => frame.action === 'leave')).toMatchObject({
      userId: member.user.id,
      channelId: null,
    });
    ownerClient.send({ type: 'edit_message', messageId, content: 'Jetzt geschlossen' });
    await ownerClient.next('message_edited');
    await caughtUp(memberClient);
    expect(memberClient.received('message_edited')).toEqual([]);
  });

  it('are refused to whoever may not see the channel or manage roles, and checked bit by bit', async () => {
    const room = await newChannel('regeln');
    const hidden = await newChannel('versteckt');
    expect((await overwrite(hidden, everyone, 0, SEE, owner)).status).toBe(200);
    const helfer = await newRole('Kanalhelfer', SEE);
    expect((await overwrite(room, helfer, 0, BAN_MEMBERS, owner)).status).toBe(200);

    const reads: Array<Case & { channel: Channel }> = [
      { why: 'signed out', channel: room, status: 401, error: SIGNED_OUT },
      { why: 'stranger', account: stranger, channel: room, status: 404, error: NO_CHANNEL },
      { why: 'hidden from the member', account: member, channel: hidden, status: 404, error: NO_CHANNEL },
      { why: 'member without the right', account: member, channel: room, status: 403, error: NO_RIGHT },
      {
        why: 'unknown channel',
        account: owner,
        channel: { id: randomUUID(), name: 'x' },
        status: 404,
        error: NO_CHANNEL,
      },
    ];
    await expectTable(reads, (row) =>
      call(
        server,
        'GET',
        `/channels/${(row as (typeof reads)[number]).channel.id}/permissions`,
        undefined,
        row.account?.token,
      ),
    );

    const writes: Array<Case & { channel: Channel; role: Role; allow: number; deny: number }> = [
      { why: 'signed out', channel: room, role: helfer, allow: SEE, deny: 0, status: 401, error: SIGNED_OUT },
      {
        why: 'stranger',
        account: stranger,
        channel: room,
        role: helfer,
        allow: SEE,
        deny: 0,
        status: 404,
        error: NO_CHANNEL,
      },
      {
        why: 'hidden from the member',
        account: member,
        channel: hidden,
        role: helfer,
        allow: SEE,
        deny: 0,
        status: 404,
        error: NO_CHANNEL,
      },
      {
        why: 'member without the right',
        account: member,
        channel: room,
        role: helfer,
        allow: SEE,
        deny: 0,
        status: 403,
        error: NO_RIGHT,
      },
      {
        why: 'own role',
        account: manager,
        channel: room,
        role: verwalter,
        allow: 0,
        deny: SEND,
        status: 403,
        error: ROLE_ABOVE,
      },
      {
        why: 'higher role',
        account: manager,
        channel: room,
        role: leitung,
        allow: 0,
        deny: SEE,
        status: 403,
        error: ROLE_ABOVE,
      },
      {
        why: 'a right the manager lacks',
        account: manager,
        channel: room,
        role: helfer,
        allow: BAN_MEMBERS,
        deny: 0,
        status: 403,
        error: 'Du kannst nur Rechte erlauben oder verbieten, die du in diesem Kanal selbst hast.',
      },
      {
        why: 'lifting a deny the manager could not set',
        account: manager,
        channel: room,
        role: helfer,
        allow: 0,
        deny: 0,
        status: 403,
        error: 'Du kannst nur Rechte erlauben oder verbieten, die du in diesem Kanal selbst hast.',
      },
      {
        why: 'a bit allowed and denied',
        account: owner,
        channel: room,
        role: helfer,
        allow: SEE | SEND,
        deny: SEND,
        status: 400,
        error: 'Ein Recht kann nicht zugleich erlaubt und verboten sein. Bitte wähle eins davon.',
      },
      {
        why: 'administrator per channel',
        account: owner,
        channel: room,
        role: helfer,
        allow: ADMINISTRATOR,
        deny: 0,
        status: 400,
        error: 'Administrator lässt sich nicht pro Kanal erlauben oder verbieten, nur über Rollen.',
      },
      {
        why: 'unknown bit',
        account: owner,
        channel: room,
        role: helfer,
        allow: 0,
        deny: 1024,
        status: 400,
        error: 'Unbekannte Berechtigung: erlaubt sind nur die Bits 1 bis 256 (zusammen höchstens 511).',
      },
      {
        why: 'unknown role',
        account: owner,
        channel: room,
        role: { ...helfer, id: randomUUID() },
        allow: SEE,
        deny: 0,
        status: 404,
        error: NO_ROLE,
      },
    ];
    await expectTable(writes, (row) => {
      const { channel, role, allow, deny } = row as (typeof writes)[number];
      return overwrite(channel, role, allow, deny, row.account);
    });
    const stored = (await call(server, 'GET', `/channels/${room.id}/permissions`, undefined, owner.token)).body;
    expect(stored).toEqual([{ role_id: helfer.id, allow: 0, deny: BAN_MEMBERS }]);

    // The ban deny set by the owner stays while the manager adds a right they hold.
    expect((await overwrite(room, helfer, SEND, BAN_MEMBERS, manager)).status).toBe(200);
    const kept = (await call(server, 'GET', `/channels/${room.id}/permissions`, undefined, owner.token)).body;
    expect(kept).toEqual([{ role_id: helfer.id, allow: SEND, deny: BAN_MEMBERS }]);
    // A role of another server is unknown here.
    const foreign = (await call(server, 'GET', `/servers/${otherServerId}/roles`, undefined, stranger.token))
      .body as unknown as Role[];
    const answer = await overwrite(room, foreign[0]!, SEE, 0, owner);
    expect(outcome('foreign role', answer)).toEqual({ why: 'foreign role', status: 404, error: NO_ROLE });
  });
});
