import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { expect, type APIRequestContext } from '@playwright/test';

// KESTRUN_E2E_PORT lets two runs share a machine.
export const SERVER_PORT = Number(process.env.KESTRUN_E2E_PORT ?? 18090);
export const SERVER_ORIGIN = `http://127.0.0.1:${SERVER_PORT}`;

export interface Account {
  username: string;
  email: string;
  password: string;
}

let counter = 0;

/** A user name (2–32 characters) and address that no other test uses, also across runs. */
export function uniqueAccount(prefix = 'b'): Account {
  counter += 1;
  const tag = `${prefix}${Date.now().toString(36)}${process.pid.toString(36)}${counter}`.toLowerCase();
  return { username: tag, email: `${tag}@example.org`, password: 'sicheres-passwort-1' };
}

/** Creates an account straight through the API, for tests whose subject is not the registration screen. */
export async function registerThroughApi(request: APIRequestContext, account = uniqueAccount()) {
  const answer = await request.post(`${SERVER_ORIGIN}/api/auth/register`, { data: account });
  expect(answer.ok(), `registration failed: ${await answer.text()}`).toBe(true);
  const body = (await answer.json()) as { token: string; user: { id: string; username: string } };
  return { ...account, ...body };
}

function dataDir(): string {
  const dir = process.env.KESTRUN_E2E_DATA_DIR;
  if (!dir) throw new Error('KESTRUN_E2E_DATA_DIR is not set; run the suite through playwright.config.ts');
  return dir;
}

/** Undoes quoted-printable transfer encoding: soft line breaks and "=XX" escapes. */
export function decodeQuotedPrintable(text: string): string {
  const bytes = text
    .replace(/=\r?\n/g, '')
    .replace(/=([0-9A-F]{2})/gi, (_match, hex: string) => String.fromCharCode(parseInt(hex, 16)));
  return Buffer.from(bytes, 'latin1').toString('utf8');
}

function mailsTo(address: string): string[] {
  const folder = path.join(dataDir(), 'outbox');
  let files: string[];
  try {
    files = readdirSync(folder).filter((name) => name.endsWith('.eml'));
  } catch {
    return [];
  }
  return files
    .map((name) => readFileSync(path.join(folder, name), 'utf8'))
    .filter((mail) => new RegExp(`^To:.*${address.replace(/[.+]/g, '\\$&')}`, 'im').test(mail));
}

/**
 * Waits for the one mail the server wrote to `address` and returns its text, decoded when it is sent
 * quoted-printable. An 8-bit mail stays as it is: a token such as "token=BD…" is no escape.
 */
export async function mailTo(address: string): Promise<string> {
  await expect.poll(() => mailsTo(address).length, { message: `a mail to ${address} in the outbox` }).toBe(1);
  const mail = mailsTo(address)[0] ?? '';
  return /^Content-Transfer-Encoding:\s*quoted-printable/im.test(mail) ? decodeQuotedPrintable(mail) : mail;
}

/** The address of the first link to `route` on this server in a decoded mail. */
export function linkIn(mail: string, route: string): string {
  const escaped = `${SERVER_ORIGIN}${route}`.replace(/[.?/]/g, '\\$&');
  const match = mail.match(new RegExp(`${escaped}\\?token=[^\\s"'<>]+`));
  if (!match) throw new Error(`no link to ${route} in the mail:\n${mail}`);
  return match[0].replace(/&amp;/g, '&');
}
