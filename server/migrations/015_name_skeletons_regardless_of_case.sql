-- The look-alike form now starts from a name's capitals, so that names differing only in case always
-- meet ("mika" and "MIKA"). The server computes the forms again for every row when it starts.
UPDATE users SET username_skeleton = NULL;
UPDATE members SET nickname_skeleton = NULL;
