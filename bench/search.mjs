// Message search benchmark, in three steps that bench/search.sh runs against one fresh server:
//   node bench/search.mjs setup <origin> <fixture.json>       accounts, a server with channels (one hidden)
//   node bench/search.mjs generate <fixture.json> <dir> <n> [channel]
//       n messages as CSV files for the database's import; with a channel, all n of them in that channel and
//       a tenth as many besides in the others, in between, some of them replies (bench/history.sh)
//   node bench/search.mjs hide-sql <fixture.json>             SQL that hides one channel from the members
//   node bench/search.mjs measure <origin> <fixture.json>     p50/p99 of ten typical searches over HTTP
import { createWriteStream, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [step, ...args] = process.argv.slice(2);

async function api(origin, method, apiPath, body, token) {
  const headers = {};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${origin}/api${apiPath}`, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${apiPath}: ${response.status} ${JSON.stringify(answer)}`);
  return answer;
}

async function setup(origin, fixtureFile) {
  const tag = Date.now().toString(36);
  const users = [];
  for (const name of ['Anna', 'Bernd', 'Clara', 'Dieter', 'Elif', 'Jürgen']) {
    const answer = await api(origin, 'POST', '/auth/register', {
      username: `${name}${tag}`,
      email: `${name.toLowerCase()}${tag}@example.org`.replace('ü', 'ue'),
      password: 'ein-langes-passwort',
    });
    users.push({ id: answer.user.id, username: answer.user.username, token: answer.token });
  }
  const [owner, ...others] = users;
  const server = await api(origin, 'POST', '/servers', { name: 'Suchtest' }, owner.token);
  for (const user of others) await api(origin, 'POST', `/servers/join/${server.invite_code}`, undefined, user.token);
  for (const name of ['technik', 'spiele', 'musik', 'urlaub', 'intern', 'ankündigungen', 'off-topic']) {
    await api(origin, 'POST', `/servers/${server.id}/channels`, { name }, owner.token);
  }
  const { channels } = await api(origin, 'GET', `/servers/${server.id}/channels`, undefined, owner.token);
  const roles = await api(origin, 'GET', `/servers/${server.id}/roles`, undefined, owner.token);
  const text = channels.filter((channel) => channel.type === 'text');
  const fixture = {
    serverId: server.id,
    everyoneRoleId: roles.find((role) => role.name === 'everyone').id,
    hiddenChannelId: text.find((channel) => channel.name === 'intern').id,
    channels: text.map((channel) => channel.id),
    users: users.map(({ id, username }) => ({ id, username })),
    askerToken: others[0].token,
    askerName: others[1].username,
  };
  writeFileSync(fixtureFile, JSON.stringify(fixture, null, 2));
}

// German chat words, the most frequent first; picks favour the front of the list.
const WORDS = (
  'ich und die das ist nicht du es ja der zu wir mal auch noch so was ein hab heute morgen hallo ' +
  'danke gut schon jetzt dann aber gerne super alles klar oder wenn mit für auf bei wie gleich später ' +
  'Grüße Termin Bahnhof Foto Protokoll Server Update Fehler Spiel Runde Abend Wochenende Urlaub Köln ' +
  'München Hamburg Berlin Düsseldorf Straße Größe Tür Bär Mädchen Übung Ärger Öffnung fährt läuft schön ' +
  'grün müde spät früh Frühstück Mittagessen Kaffee Kuchen Brötchen Bier Wasser Zug Auto Fahrrad Wetter ' +
  'Regen Sonne Schnee kalt warm heiß Treffen Besprechung Ticket Release Build Test Datenbank Suche Index ' +
  'Anfrage Antwort Frage Idee Plan Liste Karte Bild Datei Link Video Musik Lied Konzert Film Serie Buch ' +
  'Geburtstag Party Geschenk Familie Freunde Kollegen Chef Büro Arbeit Projekt Aufgabe Woche Monat Jahr ' +
  'Montag Dienstag Mittwoch Donnerstag Freitag Samstag Sonntag vielleicht bestimmt natürlich eigentlich ' +
  'wirklich genau ungefähr ziemlich Entschuldigung Glückwunsch Überraschung Gemütlichkeit Schifffahrt ' +
  'Bratwurst Sauerkraut Rhabarber Zwetschge Eichhörnchen Streichholz Quatsch Feierabend'
).split(' ');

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

async function generate(fixtureFile, dir, count, focus) {
  const fixture = JSON.parse(readFileSync(fixtureFile, 'utf8'));
  const next = random(20261215);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const messages = createWriteStream(path.join(dir, 'messages.csv'));
  const attachments = createWriteStream(path.join(dir, 'attachments.csv'));
  const others = fixture.channels.filter((channel) => channel !== focus);
  // The ids of the focused channel's messages, oldest first.
  const focused = [];
  const total = focus ? count + Math.floor(count / 10) : count;
  const start = Date.parse('2024-01-01T00:00:00Z');
  for (let i = 0; i < total; i += 1) {
    const words = [];
    const length = 3 + Math.floor(next() * 12);
    for (let w = 0; w < length; w += 1) words.push(WORDS[Math.floor(WORDS.length * next() ** 2.5)]);
    if (next() < 0.1) words.push('!');
    const content = words.join(' ').replace(' !', '!');
    const user = pick(fixture.users);
    const time = start + i * 30_000;
    const id = `bench-${i.toString(36).padStart(8, '0')}`;
    let channel;
    let reply = '';
    if (!focus) channel = pick(fixture.channels);
    // The first of the others falls quiet after the first tenth: its newest messages are far back.
    else if (i % 11 === 10) channel = i < total / 10 ? pick(others) : pick(others.slice(1));
    else {
      channel = focus;
      if (focused.length > 5 && next() < 0.05) reply = focused[focused.length - 1 - Math.floor(next() * 5)];
      focused.push(id);
    }
    const row = [id, channel, user.id, user.username, content, new Date(time).toISOString(), time * 1000, reply];
    if (!messages.write(`${row.join(',')}\n`)) await new Promise((resolve) => messages.once('drain', resolve));
    if (next() < 0.03) {
      const image = next() < 0.6;
      const name = image ? `foto-${i}.jpg` : `dokument-${i}.pdf`;
      attachments.write(`${id},0,/uploads/${i}.${image ? 'jpg' : 'pdf'},${name},${image ? 'image/jpeg' : 'application/pdf'},1000\n`);
    }
  }
  await Promise.all([messages, attachments].map((stream) => new Promise((resolve) => stream.end(resolve))));
  if (focus) writeFileSync(path.join(dir, 'focused.json'), JSON.stringify(focused));
}

function percentile(sorted, share) {
  return sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * share) - 1)];
}

async function measure(origin, fixtureFile) {
  const fixture = JSON.parse(readFileSync(fixtureFile, 'utf8'));
  const queries = [
    { q: 'hallo' },
    { q: 'und' },
    { q: 'grü' },
    { q: 'ab' },
    { q: 'Grüße Köln' },
    { q: 'Termin morgen Bahnhof' },
    { q: 'Eichhörnchen Streichholz Rhabarber' },
    { q: 'xylophon' },
    { q: 'Foto', has: 'image' },
    { q: 'Feierabend', from: fixture.askerName, channelId: fixture.channels[2] },
    // Other spellings, and the pages after the first.
    { q: 'strasse' },
    { q: 'Uebung' },
    { q: 'grü', page: 2 },
    { q: 'Eichhörnchen', page: 3 },
  ];
  const rounds = 60;
  console.log('query                                        hits  total   p50 ms   p99 ms');
  for (const { page = 1, ...params } of queries) {
    const headers = { Authorization: `Bearer ${fixture.askerToken}` };
    const first = `${origin}/api/servers/${fixture.serverId}/search?${new URLSearchParams({ ...params, limit: '25' })}`;
    let url = first;
    // A later page is asked for with the cursor the page before it answered.
    for (let before = 1; before < page; before += 1) {
      const answer = await (await fetch(url, { headers })).json();
      url = `${first}&cursor=${encodeURIComponent(answer.next_cursor ?? '')}`;
    }
    let total = '';
    const times = [];
    let hits = 0;
    for (let round = -5; round < rounds; round += 1) {
      const started = performance.now();
      const response = await fetch(url, { headers });
      const answer = await response.json();
      if (!response.ok) throw new Error(`${url}: ${response.status} ${JSON.stringify(answer)}`);
      if (round >= 0) times.push(performance.now() - started);
      hits = answer.results.length;
      total = answer.total === undefined ? '' : `${answer.total_exact === false ? '>' : ''}${answer.total}`;
    }
    times.sort((a, b) => a - b);
    const label =
      Object.entries(params)
        .map(([key, value]) => (key === 'q' ? value : `${key}=${key === 'from' ? 'user' : key === 'channelId' ? 'one' : value}`))
        .join(' ') + (page > 1 ? ` page ${page}` : '');
    console.log(
      `${label.padEnd(44)} ${String(hits).padStart(4)} ${total.padStart(6)} ${percentile(times, 0.5).toFixed(1).padStart(8)} ${percentile(times, 0.99).toFixed(1).padStart(8)}`,
    );
  }
}

if (step === 'setup') await setup(args[0], args[1]);
else if (step === 'generate') await generate(args[0], args[1], Number(args[2]), args[3]);
else if (step === 'hide-sql') {
  const fixture = JSON.parse(readFileSync(args[0], 'utf8'));
  console.log(
    'INSERT INTO permission_overwrites (channel_id, role_id, allow_bits, deny_bits) ' +
      `VALUES ('${fixture.hiddenChannelId}', '${fixture.everyoneRoleId}', 0, 1);`,
  );
} else if (step === 'measure') await measure(args[0], args[1]);
else throw new Error('usage: search.mjs setup|generate|measure …');
