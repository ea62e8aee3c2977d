-- A page of a channel's history is read in the order of this index's second column, an expression that no
-- other index holds. messages_by_channel would serve as well, but beside it messages_by_sequence looks as
-- good to PostgreSQL's plan for a compiled query, which does not know the channel: it walks all messages
-- from the newest and skips the other channels', nearly the whole table for a channel quiet since long ago.
CREATE INDEX messages_by_channel_page ON messages (channel_id, (sequence + 0));
