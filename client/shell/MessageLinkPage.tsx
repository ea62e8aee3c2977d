// A copied message link ("/channels/<server>/<channel>/<message>"): opens the app and jumps to the message;
// signed out, it asks for the sign-in first and comes back here.
import { Navigate, useLocation, useParams } from 'react-router';
import type { Id } from '../core/records';
import { useSessionStore } from '../core/sessionStore';

export interface MessageLinkTarget {
  serverId: Id;
  channelId: Id;
  messageId: Id;
}

/** The jump a navigation to "/app" carries, when it carries one. */
export function messageLinkTarget(state: unknown): MessageLinkTarget | null {
  const jump = (state as { jump?: Partial<MessageLinkTarget> } | null)?.jump;
  if (!jump || typeof jump.serverId !== 'string' || typeof jump.channelId !== 'string') return null;
  if (typeof jump.messageId !== 'string') return null;
  return { serverId: jump.serverId, channelId: jump.channelId, messageId: jump.messageId };
}

export function MessageLinkPage() {
  const token = useSessionStore((state) => state.token);
  const { pathname } = useLocation();
  const { serverId = '', channelId = '', messageId = '' } = useParams();
  if (token === null) return <Navigate to={`/login?redirect=${encodeURIComponent(pathname)}`} replace />;
  const jump: MessageLinkTarget = { serverId, channelId, messageId };
  return <Navigate to="/app" replace state={{ jump }} />;
}
