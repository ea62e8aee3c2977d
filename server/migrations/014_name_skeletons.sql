-- The look-alike form of every user name and nickname (Unicode's confusable skeleton), by which a new
-- name is compared with the names already there. Computing it needs Unicode data that SQL does not
-- have, so the server fills it for existing rows when it starts. It is not unique: two accounts that
-- look alike from before both stay.
ALTER TABLE users ADD COLUMN username_skeleton TEXT;
CREATE INDEX users_by_username_skeleton ON users (username_skeleton);

ALTER TABLE members ADD COLUMN nickname_skeleton TEXT;
CREATE INDEX members_by_nickname_skeleton ON members (server_id, nickname_skeleton);
