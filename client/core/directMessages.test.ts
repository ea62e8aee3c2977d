import { describe, expect, it } from 'vitest';
import { toStoredDirectMessage } from './directMessages';
import type { Attachment, DirectMessage } from './records';

const base: DirectMessage = {
  id: 'dm-1',
  sender_id: 'u-alice',
  receiver_id: 'u-bob',
  username: 'alice',
  content: 'Hallo',
  created_at: '2025-03-01T10:00:00Z',
};
const file: Attachment = { url: '/api/uploads/a.png', filename: 'a.png', mimetype: 'image/png', size: 2048 };

describe('toStoredDirectMessage', () => {
  it.each([
    ['one attachment becomes a list of one', { ...base, attachment: file }, [file]],
    ['a null attachment becomes null, not an empty list', { ...base, attachment: null }, null],
    ['a missing attachment becomes null', base, null],
  ])('%s', (_name, message, attachments) => {
    const stored = toStoredDirectMessage(message);
    expect(stored.attachments).toEqual(attachments);
    expect(stored).not.toHaveProperty('attachment');
    expect(stored).toMatchObject({ id: 'dm-1', sender_id: 'u-alice', receiver_id: 'u-bob', content: 'Hallo' });
  });
});
