-- Open polls with an end, found by the end: the periodic sweep that closes ended polls reads only these.
CREATE INDEX polls_open_by_end ON polls (expires_at) WHERE closed = 0 AND expires_at IS NOT NULL;
