// The slash commands of the composer. A text command turns the composer text into its result; an action
// command runs at once (see `runSendSteps`).

interface CommandBase {
  /** "/" and the command word. */
  name: string;
  usage: string;
  description: string;
  /** Only the server owner may use it; others never see it suggested. */
  adminOnly: boolean;
}

export interface TextCommand extends CommandBase {
  kind: 'text';
  /** The text the composer holds after the command, from the argument as typed. */
  result: (argument: string) => string;
}

export interface ActionCommand extends CommandBase {
  kind: 'action';
  name: '/nick' | '/kick' | '/ban' | '/slowmode';
}

export type SlashCommand = TextCommand | ActionCommand;

export const SLASH_COMMANDS: readonly SlashCommand[] = [
  {
    name: '/me',
    usage: '/me <text>',
    description: 'Aktion in Kursivschrift senden',
    kind: 'text',
    adminOnly: false,
    result: (argument) => `_${argument}_`,
  },
  {
    name: '/spoiler',
    usage: '/spoiler <text>',
    description: 'Text als Spoiler verstecken',
    kind: 'text',
    adminOnly: false,
    result: (argument) => `||${argument}||`,
  },
  {
    name: '/shrug',
    usage: '/shrug',
    description: 'Shrug-Emoji senden',
    kind: 'text',
    adminOnly: false,
    result: () => '¯\\_(ツ)_/¯',
  },
  {
    name: '/tableflip',
    usage: '/tableflip',
    description: 'Table-Flip senden',
    kind: 'text',
    adminOnly: false,
    result: () => '(╯°□°）╯︵ ┻━┻',
  },
  {
    name: '/unflip',
    usage: '/unflip',
    description: 'Table-Unflip senden',
    kind: 'text',
    adminOnly: false,
    result: () => '┬─┬ノ( º _ ºノ)',
  },
  {
    name: '/lenny',
    usage: '/lenny',
    description: 'Lenny-Face senden',
    kind: 'text',
    adminOnly: false,
    result: () => '( ͡° ͜ʖ ͡°)',
  },
  {
    name: '/nick',
    usage: '/nick <name>',
    description: 'Eigenen Servernamen ändern',
    kind: 'action',
    adminOnly: false,
  },
  {
    name: '/kick',
    usage: '/kick @user',
    description: 'Mitglied vom Server kicken',
    kind: 'action',
    adminOnly: true,
  },
  {
    name: '/ban',
    usage: '/ban @user [grund]',
    description: 'Mitglied vom Server bannen',
    kind: 'action',
    adminOnly: true,
  },
  {
    name: '/slowmode',
    usage: '/slowmode <sekunden>',
    description: 'Slowmode für diesen Kanal setzen (0 = aus)',
    kind: 'action',
    adminOnly: true,
  },
];

export const MAX_COMMAND_SUGGESTIONS = 12;

export interface ParsedCommand {
  command: SlashCommand;
  /** Everything after the command word and its blank, as typed. */
  argument: string;
}

/**
 * The command the text starts with, or null when the text does not start with "/" or its first word is
 * not a command (such a text is an ordinary message).
 */
export function parseSlashCommand(
  text: string,
  commands: readonly SlashCommand[] = SLASH_COMMANDS,
): ParsedCommand | null {
  if (!text.startsWith('/')) return null;
  const [first, ...rest] = text.split(' ');
  const command = commands.find((entry) => entry.name === first);
  return command ? { command, argument: rest.join(' ') } : null;
}

/**
 * The commands offered while the whole text is "/" and a word still being typed: those whose name starts
 * with it, admin-only ones only for the owner.
 */
export function commandSuggestions(
  text: string,
  isOwner: boolean,
  commands: readonly SlashCommand[] = SLASH_COMMANDS,
): SlashCommand[] {
  if (!/^\/\S*$/.test(text)) return [];
  return commands
    .filter((command) => command.name.startsWith(text) && (isOwner || !command.adminOnly))
    .slice(0, MAX_COMMAND_SUGGESTIONS);
}

/** The text after completing a command: its name, and a blank when it expects an argument. */
export function completeCommand(command: SlashCommand): string {
  return command.usage.includes('<') ? `${command.name} ` : command.name;
}
