// A copied message link ("/channels/<server>/<channel>/<message>"): opens the app and jumps to the message;
// signed out, it asks for the sign-in first and comes back here.
import { Navigate, useLocation, useParams } from 'react-router';
import { useSessionStore } from '../core/sessionStore';
import type { MessageLinkTarget } from './messageLinkTarget';

export function MessageLinkPage() {
  const token = useSessionStore((state) => state.token);
  const { pathname } = useLocation();
  const { serverId = '', channelId = '', messageId = '' } = useParams();
  if (token === null) return <Navigate to={`/login?redirect=${encodeURIComponent(pathname)}`} replace />;
  const jump: MessageLinkTarget = { serverId, channelId, messageId };
  return <Navigate to="/app" replace state={{ jump }} />;
}
