// The channel and role choices of the reaction-role forms.
import type { Channel, Id, Role } from '../core/records';
import { isEveryoneRole } from '../core/roles';

interface ChannelChoiceProps {
  channels: readonly Channel[];
  value: Id;
  onChange: (channelId: Id) => void;
}

export function ChannelChoice({ channels, value, onChange }: ChannelChoiceProps) {
  return (
    <label className="ss-field">
      <span>Kanal</span>
      <select className="ss-input" value={value} onChange={(event) => onChange(event.target.value)}>
        {channels.map((channel) => (
          <option key={channel.id} value={channel.id}>
            #{channel.name}
          </option>
        ))}
      </select>
    </label>
  );
}

interface RoleChoiceProps {
  roles: readonly Role[];
  /** Empty while no role is chosen. */
  value: Id;
  onChange: (roleId: Id) => void;
  label?: string;
}

/** Every role but the everyone role, which every member holds anyway. */
export function RoleChoice({ roles, value, onChange, label }: RoleChoiceProps) {
  return (
    <select className="ss-input" aria-label={label} value={value} onChange={(event) => onChange(event.target.value)}>
      <option value="">Rolle wählen...</option>
      {roles
        .filter((role) => !isEveryoneRole(role))
        .map((role) => (
          <option key={role.id} value={role.id}>
            {role.name}
          </option>
        ))}
    </select>
  );
}
