import './chat.css';

interface NsfwGateProps {
  onBack: () => void;
  onAccept: () => void;
}

/** The box over a blurred adult-content channel. */
export function NsfwGate({ onBack, onAccept }: NsfwGateProps) {
  return (
    <div className="nsfw-gate" role="alertdialog" aria-label="NSFW">
      <div className="nsfw-gate-box">
        <div className="nsfw-gate-icon">🔞</div>
        <h3>Achtung: NSFW-Inhalte (18+)</h3>
        <p>
          Dieser Kanal kann Inhalte enthalten, die nicht für alle Altersgruppen geeignet sind. Bist du 18 Jahre oder
          älter und möchtest fortfahren?
        </p>
        <div className="nsfw-gate-buttons">
          <button type="button" className="button-secondary" onClick={onBack}>
            Nein, zurück
          </button>
          <button type="button" className="button-primary" onClick={onAccept}>
            Ja, fortfahren
          </button>
        </div>
      </div>
    </div>
  );
}
