// The bar that tells the user the live connection is gone and being made again. The live region stays in
// the page while empty, so a screen reader announces the text when it appears.
import { useGatewayStore } from '../core/gatewayStore';
import './connectionBar.css';

export const CONNECTION_LOST_TEXT = 'Verbindung getrennt – verbinde neu …';

export function ConnectionBar() {
  const reconnecting = useGatewayStore((state) => state.reconnecting);
  return (
    <div className="connection-bar" role="status" aria-live="polite">
      {reconnecting ? <span className="connection-bar-text">{CONNECTION_LOST_TEXT}</span> : null}
    </div>
  );
}
