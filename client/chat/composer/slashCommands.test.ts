import { describe, expect, it } from 'vitest';
import {
  commandSuggestions,
  completeCommand,
  parseSlashCommand,
  SLASH_COMMANDS,
  type SlashCommand,
} from './slashCommands';

const names = (commands: SlashCommand[]) => commands.map((command) => command.name);

function command(name: string): SlashCommand {
  const found = SLASH_COMMANDS.find((entry) => entry.name === name);
  if (!found) throw new Error(`no command ${name}`);
  return found;
}

describe('command suggestions', () => {
  it('"/" lists every command a member may use, and every command for the owner', () => {
    expect(names(commandSuggestions('/', false))).toEqual([
      '/me',
      '/spoiler',
      '/shrug',
      '/tableflip',
      '/unflip',
      '/lenny',
      '/nick',
    ]);
    expect(names(commandSuggestions('/', true))).toEqual(SLASH_COMMANDS.map((entry) => entry.name));
  });

  it.each([
    ['/s', false, ['/spoiler', '/shrug']],
    ['/s', true, ['/spoiler', '/shrug', '/slowmode']],
    ['/k', false, []],
    ['/k', true, ['/kick']],
    ['/shrug', false, ['/shrug']],
    ['/x', true, []],
    ['/s ', true, []],
    ['/me hallo', false, []],
    ['hallo /s', false, []],
    ['', false, []],
  ])('%j for the owner %s lists %j', (text, isOwner, expected) => {
    expect(names(commandSuggestions(text, isOwner))).toEqual(expected);
  });

  it('lists at most twelve commands', () => {
    const many: SlashCommand[] = Array.from({ length: 15 }, (_, index) => ({
      name: `/c${index}`,
      usage: `/c${index}`,
      description: '',
      kind: 'text',
      adminOnly: false,
      result: () => '',
    }));
    expect(commandSuggestions('/c', false, many)).toHaveLength(12);
  });
});

describe('command completion', () => {
  it.each([
    ['/spoiler', '/spoiler '],
    ['/me', '/me '],
    ['/nick', '/nick '],
    ['/slowmode', '/slowmode '],
    ['/shrug', '/shrug'],
    ['/kick', '/kick'],
    ['/ban', '/ban'],
  ])('%s completes to %j', (name, expected) => {
    expect(completeCommand(command(name))).toBe(expected);
  });
});

describe('command parsing and text results', () => {
  it.each([
    ['/me winkt', '_winkt_'],
    ['/me winkt allen zu', '_winkt allen zu_'],
    ['/spoiler Er war es', '||Er war es||'],
    ['/shrug', '¯\\_(ツ)_/¯'],
    ['/shrug egal', '¯\\_(ツ)_/¯'],
    ['/tableflip', '(╯°□°）╯︵ ┻━┻'],
    ['/unflip', '┬─┬ノ( º _ ºノ)'],
    ['/lenny', '( ͡° ͜ʖ ͡°)'],
  ])('%j becomes %j', (text, expected) => {
    const parsed = parseSlashCommand(text);
    expect(parsed?.command.kind).toBe('text');
    if (parsed?.command.kind === 'text') expect(parsed.command.result(parsed.argument)).toBe(expected);
  });

  it('the shrug face carries exactly one backslash', () => {
    const parsed = parseSlashCommand('/shrug');
    const face = parsed?.command.kind === 'text' ? parsed.command.result('') : '';
    expect([...face].filter((character) => character === '\\')).toHaveLength(1);
  });

  it('keeps the argument of an action command as typed', () => {
    expect(parseSlashCommand('/ban @bob  spam und mehr')).toEqual({
      command: command('/ban'),
      argument: '@bob  spam und mehr',
    });
    expect(parseSlashCommand('/nick')).toEqual({ command: command('/nick'), argument: '' });
  });

  it.each(['/hallo welt', '/Shrug', '/shrugs', 'hallo /shrug', ' /shrug', '/'])('%j is ordinary text', (text) => {
    expect(parseSlashCommand(text)).toBeNull();
  });
});
