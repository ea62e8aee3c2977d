// The editor of the layout preferences. Every control writes at once, so the shell follows immediately.
import type { ReactNode } from 'react';
import { DEFAULT_LAYOUT, layoutStore, useLayoutStore, type LayoutPreferences } from './layoutStore';
import { SettingsSection } from './SettingsField';
import { SwitchLine } from './SettingSwitch';

export const ACCENT_PRESETS: readonly { label: string; value: string }[] = [
  { label: 'Kestrun Lila', value: '#8b5cf6' },
  { label: 'Blau', value: '#3b82f6' },
  { label: 'Cyan', value: '#06b6d4' },
  { label: 'Grün', value: '#10b981' },
  { label: 'Pink', value: '#ec4899' },
  { label: 'Orange', value: '#f97316' },
  { label: 'Rot', value: '#ef4444' },
  { label: 'Gold', value: '#f59e0b' },
];

const PANEL_CHOICES = [
  { value: 'left', label: '◀ Links' },
  { value: 'right', label: 'Rechts ▶' },
  { value: 'hidden', label: '✕ Ausgeblendet' },
] as const;

const TOPBAR_CHOICES = [
  { value: 'top', label: '▲ Oben' },
  { value: 'bottom', label: '▼ Unten' },
  { value: 'hidden', label: '✕ Ausgeblendet' },
] as const;

const FONT_CHOICES = [
  { value: 'small', label: 'Klein' },
  { value: 'normal', label: 'Normal' },
  { value: 'large', label: 'Groß' },
] as const;

const SPACING_CHOICES = [
  { value: 'compact', label: 'Kompakt' },
  { value: 'normal', label: 'Normal' },
  { value: 'cozy', label: 'Gemütlich' },
] as const;

type ChoiceField = 'sidebarPosition' | 'membersPosition' | 'topbarPosition' | 'fontSize' | 'messageSpacing';
type WidthField = 'sidebarWidth' | 'membersWidth';
type ToggleField = 'showAvatars' | 'roundedAvatars' | 'glowEffects';

const set = <K extends keyof LayoutPreferences>(field: K, value: LayoutPreferences[K]) =>
  layoutStore.getState().set(field, value);

function Choices<K extends ChoiceField>(props: {
  title: string;
  field: K;
  choices: readonly { value: LayoutPreferences[K]; label: string }[];
}) {
  const current = useLayoutStore((state) => state[props.field]);
  return (
    <div className="settings-field">
      <span className="settings-label">{props.title}</span>
      <div className="settings-choices" role="radiogroup" aria-label={props.title}>
        {props.choices.map((choice) => (
          <button
            key={choice.value}
            type="button"
            role="radio"
            aria-checked={current === choice.value}
            className={`settings-choice${current === choice.value ? ' active' : ''}`}
            onClick={() => set(props.field, choice.value)}
          >
            {choice.label}
          </button>
        ))}
      </div>
    </div>
  );
}

function Width({ title, field }: { title: string; field: WidthField }) {
  const width = useLayoutStore((state) => state[field]);
  return (
    <label className="settings-field">
      <span className="settings-label">
        {title}
        {width}px
      </span>
      <input
        type="range"
        min={160}
        max={480}
        step={10}
        value={width}
        aria-label={title.replace(/: $/, '')}
        onChange={(event) => set(field, Number(event.target.value))}
      />
      <span className="settings-range-ends">
        <span>160px</span>
        <span>480px</span>
      </span>
    </label>
  );
}

function Toggle({ title, description, field }: { title: string; description: string; field: ToggleField }) {
  const on = useLayoutStore((state) => state[field]);
  return <SwitchLine title={title} description={description} on={on} onFlip={() => set(field, !on)} />;
}

function AccentColours() {
  const accent = useLayoutStore((state) => state.accentColor);
  return (
    <div className="settings-swatches">
      {ACCENT_PRESETS.map((preset) => {
        const chosen = preset.value.toLowerCase() === accent.toLowerCase();
        return (
          <button
            key={preset.value}
            type="button"
            title={preset.label}
            aria-label={preset.label}
            aria-pressed={chosen}
            className="layout-accent-preset"
            style={{
              background: preset.value,
              boxShadow: chosen ? `0 0 0 3px #fff, 0 0 12px ${preset.value}` : undefined,
            }}
            onClick={() => set('accentColor', preset.value)}
          />
        );
      })}
      <label className="settings-row">
        <input
          type="color"
          value={/^#[0-9a-f]{6}$/i.test(accent) ? accent : DEFAULT_LAYOUT.accentColor}
          onChange={(event) => set('accentColor', event.target.value)}
        />
        <span>Eigene Farbe</span>
      </label>
    </div>
  );
}

/** Puts the accent colour on the page root as the shell does, for a look at it here. */
function preview(): void {
  const accent = layoutStore.getState().accentColor;
  const root = document.documentElement.style;
  root.setProperty('--accent', accent);
  root.setProperty('--accent-bright', `${accent}dd`);
  root.setProperty('--accent-dim', `${accent}99`);
}

function Group({ title, children }: { title: string; children: ReactNode }) {
  return <SettingsSection title={title}>{children}</SettingsSection>;
}

export function LayoutTab() {
  return (
    <div className="settings-tab-body">
      <Group title="🗂️ Panel-Anordnung">
        <Choices title="Channel-Sidebar" field="sidebarPosition" choices={PANEL_CHOICES} />
        <Choices title="Mitglieder-Liste" field="membersPosition" choices={PANEL_CHOICES} />
        <Choices title="Topbar" field="topbarPosition" choices={TOPBAR_CHOICES} />
        <Width title="Sidebar-Breite: " field="sidebarWidth" />
        <Width title="Mitglieder-Breite: " field="membersWidth" />
      </Group>
      <Group title="🎨 Akzentfarbe">
        <AccentColours />
      </Group>
      <Group title="✏️ Text & Abstände">
        <Choices title="Schriftgröße" field="fontSize" choices={FONT_CHOICES} />
        <Choices title="Nachrichten-Abstand" field="messageSpacing" choices={SPACING_CHOICES} />
      </Group>
      <Group title="✨ Extras">
        <Toggle title="Avatare anzeigen" description="Profilbilder neben Nachrichten" field="showAvatars" />
        <Toggle title="Runde Avatare" description="Avatare als Kreis darstellen" field="roundedAvatars" />
        <Toggle title="Glow-Effekte" description="Leuchtende Akzente und Schatten" field="glowEffects" />
      </Group>
      <div className="settings-row">
        <button type="button" className="button-secondary" onClick={preview}>
          Vorschau
        </button>
        <button type="button" className="button-secondary" onClick={() => layoutStore.getState().reset()}>
          Zurücksetzen
        </button>
      </div>
    </div>
  );
}
