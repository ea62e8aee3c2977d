import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { SERVER_SETTINGS_TAB_CONTENTS } from '../shell/OwnerDialogs';
import {
  fakeServerBackend,
  renderServerSettings,
  sentRequests,
  settle,
  tabPanel,
  type Backend,
} from './testing/serverSettingsHarness';

let backend: Backend;
beforeEach(() => {
  backend = fakeServerBackend();
  backend.answers.set('GET /servers/s-1/channels', { status: 200, data: { channels: [], categories: [] } });
  backend.answers.set('GET /servers/s-1/audit-log', { status: 200, data: [] });
  backend.answers.set('GET /servers/s-1/reaction-roles', { status: 200, data: [] });
  backend.answers.set('GET /servers/s-1/automod', {
    status: 200,
    data: { enabled: true, banned_words: [], spam_enabled: false, spam_threshold: 5, spam_window_seconds: 5 },
  });
});
afterEach(() => backend.restore());

it('lists the four tabs in their places among the others', () => {
  renderServerSettings({ contents: SERVER_SETTINGS_TAB_CONTENTS });
  expect(screen.getAllByRole('tab').map((tab) => tab.textContent)).toEqual([
    '⚙️ Übersicht',
    '🎭 Rollen',
    '👥 Mitglieder',
    '📁 Kategorien',
    '🔒 Kanal-Rechte',
    '🔗 Webhooks',
    '📨 Einladungen',
    '🌐 Sichtbarkeit',
    '🔨 Bans',
    '📋 Audit-Log',
    '😀 Emojis',
    '🎭 Sticker',
    '🎟️ Reaktionsrollen',
    '🛡️ AutoMod',
    '☠️ Gefahrenzone',
  ]);
});

it.each([
  ['🔗 Webhooks', 'Webhooks', ['GET /servers/s-1/channels']],
  ['📋 Audit-Log', 'Audit-Log', ['GET /servers/s-1/audit-log?limit=50']],
  ['🎟️ Reaktionsrollen', '🎭 Reaktionsrollen', ['GET /servers/s-1/reaction-roles', 'GET /servers/s-1/channels']],
  ['🛡️ AutoMod', '🛡️ AutoMod', ['GET /servers/s-1/automod']],
])('"%s" loads when shown and again when shown once more', async (tab, heading, loads) => {
  renderServerSettings({ contents: SERVER_SETTINGS_TAB_CONTENTS });
  await settle();
  const show = async () => {
    await userEvent.click(screen.getByRole('tab', { name: tab }));
    await settle();
  };
  await show();
  expect(within(tabPanel()).getByRole('heading', { name: heading })).toBeInTheDocument();
  expect(sentRequests(backend).slice(1)).toEqual(loads);

  await userEvent.click(screen.getByRole('tab', { name: '⚙️ Übersicht' }));
  await show();
  expect(sentRequests(backend).slice(1)).toEqual([...loads, ...loads]);
});
