// What the owner does to a member from the member context menu. The list itself is never changed here:
// the backend's "refresh_members" makes the shell reload it, and a role toggle reloads it directly.
import { errorText } from '../core/errorText';
import type { Id, Role } from '../core/records';
import { confirmDialog, promptDialog } from './dialogs';
import type { ListedMember } from './memberGroups';
import * as memberRequests from './memberRequests';
import { timeoutMinutes, TIMEOUT_PROMPT } from './timeoutChoice';
import { showToast } from './toasts';

type Subject = Pick<ListedMember, 'id' | 'username'>;

/** While `timeout_until` lies in the future. */
export function timedOut(member: Pick<ListedMember, 'timeout_until'>, now: number = Date.now()): boolean {
  if (!member.timeout_until) return false;
  const until = new Date(member.timeout_until).getTime();
  return Number.isFinite(until) && until > now;
}

/** Gives the role when the member lacks it, else takes it; then `reload`. Failures are silent. */
export async function toggleRole(serverId: Id, member: ListedMember, role: Role, reload: () => void): Promise<void> {
  const held = (member.roles ?? []).some((entry) => entry.id === role.id);
  try {
    if (held) await memberRequests.takeRole(serverId, member.id, role.id);
    else await memberRequests.giveRole(serverId, member.id, role.id);
  } catch {
    return;
  }
  reload();
}

export async function kick(serverId: Id, member: Subject): Promise<void> {
  const confirmed = await confirmDialog(`${member.username} wirklich kicken?`, {
    title: 'Mitglied kicken',
    danger: true,
    confirmLabel: 'Kicken',
  });
  if (!confirmed) return;
  await memberRequests.kickMember(serverId, member.id).catch(() => undefined);
}

export async function ban(serverId: Id, member: Subject): Promise<void> {
  const confirmed = await confirmDialog(`${member.username} wirklich bannen?`, {
    title: 'Mitglied bannen',
    danger: true,
    confirmLabel: 'Bannen',
  });
  if (!confirmed) return;
  await memberRequests.banMember(serverId, member.id).catch(() => undefined);
}

async function sendTimeout(serverId: Id, member: Subject, minutes: number, success: string): Promise<void> {
  try {
    await memberRequests.timeoutMember(serverId, member.id, minutes);
  } catch (error) {
    showToast(errorText(error, 'Fehler'), 'error');
    return;
  }
  showToast(success, 'success');
}

/** Asks how long, then times the member out; an answer other than 1 to 5 sends nothing. */
export async function timeout(serverId: Id, member: Subject): Promise<void> {
  const answer = await promptDialog(TIMEOUT_PROMPT, { title: `${member.username} timeouten`, placeholder: '1-5' });
  // Confirming an empty field is no answer either.
  if (answer === null || answer.trim() === '') return;
  const minutes = timeoutMinutes(answer);
  if (minutes === null) {
    showToast('Ungültige Auswahl', 'error');
    return;
  }
  await sendTimeout(serverId, member, minutes, `${member.username} wurde timeoutet`);
}

export function endTimeout(serverId: Id, member: Subject): Promise<void> {
  return sendTimeout(serverId, member, 0, `Timeout für ${member.username} aufgehoben`);
}
