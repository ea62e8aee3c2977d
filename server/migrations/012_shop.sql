-- The shop: a catalogue of cosmetic items that the server keeps, and which user owns which item. An item
-- carries the style class of each effect it provides; a user wears one owned item per slot (the active_*
-- columns of users). Owned items stay owned and go with their owner's account.
CREATE TABLE shop_items (
    item_key TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    description TEXT,
    price_cents INTEGER NOT NULL,
    accent_color TEXT NOT NULL,
    frame_effect TEXT,
    banner_effect TEXT,
    profile_theme TEXT,
    name_effect TEXT,
    list_effect TEXT,
    speaking_ring_effect TEXT,
    position INTEGER NOT NULL
);

CREATE TABLE user_items (
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    item_key TEXT NOT NULL REFERENCES shop_items (item_key),
    claimed_at TEXT NOT NULL,
    PRIMARY KEY (user_id, item_key)
);

INSERT INTO shop_items (item_key, name, description, price_cents, accent_color, frame_effect, banner_effect,
                        profile_theme, name_effect, list_effect, speaking_ring_effect, position)
VALUES
    ('nebula', 'Nebula', 'Ein violetter Nebel kreist um deinen Avatar und um deinen Sprechrahmen im Voice-Kanal.',
     0, '#8b5cf6', 'frame-nebula', NULL, NULL, NULL, NULL, 'ring-nebula', 1),
    ('aqua', 'Aqua', 'Dein Avatar wogt wie Wasser, und beim Sprechen pulsiert ein türkiser Ring.',
     0, '#06b6d4', 'frame-aqua', NULL, NULL, NULL, NULL, 'ring-aqua', 2),
    ('schimmer', 'Schimmer', 'Ein Lichtstreifen zieht alle paar Sekunden über dein Banner.',
     0, '#f59e0b', NULL, 'banner-shimmer', NULL, NULL, NULL, NULL, 3),
    ('prisma-glanz', 'Prisma-Glanz', 'Regenbogenfarben für deinen Namen, deinen Eintrag in der Mitgliederliste und deinen Profil-Hintergrund.',
     0, '#ec4899', NULL, NULL, 'theme-prisma', 'name-prisma', 'list-prisma', NULL, 4),
    ('inferno', 'Inferno-Bundle', 'Ein pulsierender Avatar, ein flackerndes Banner und ein glühender Sprechrahmen.',
     299, '#ef4444', 'frame-inferno', 'banner-flicker', NULL, NULL, NULL, 'ring-inferno', 5),
    ('prisma', 'Prisma-Bundle', 'Der ganze Regenbogen: Rahmen, Banner, Hintergrund, Name, Listen-Glow und Sprechrahmen.',
     499, '#a855f7', 'frame-prisma', 'banner-prisma', 'theme-prisma', 'name-prisma', 'list-prisma', 'ring-prisma', 6);
