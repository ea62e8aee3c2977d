import { useState } from 'react';
import { countText } from '../../core/plural';
import type { Id, Poll } from '../../core/records';
import { pollTimeLeft, totalVotes, voteShare } from './pollMath';

interface PollCardProps {
  poll: Poll;
  /** The viewer wrote the message or owns the server. */
  canClose: boolean;
  onVote: (optionId: Id) => Promise<void>;
  onClose: () => void;
}

/** The time left, taken when drawn; a new `expires_at` draws it anew (the card keys it by that time). */
function TimeLeft({ expiresAt }: { expiresAt: string }) {
  const [text] = useState(() => pollTimeLeft(expiresAt, Date.now()));
  return <span className="poll-tag">{text}</span>;
}

export function PollCard({ poll, canClose, onVote, onClose }: PollCardProps) {
  const [votingFor, setVotingFor] = useState<Id | null>(null);
  const closed = poll.closed === true;
  const total = totalVotes(poll);

  async function vote(optionId: Id) {
    if (closed || votingFor !== null) return;
    setVotingFor(optionId);
    try {
      await onVote(optionId);
    } finally {
      setVotingFor(null);
    }
  }

  return (
    <div className="poll-card">
      <div className="poll-header">
        <span className="poll-icon">📊</span>
        {poll.allow_multiple ? <span className="poll-tag">Mehrfachauswahl</span> : null}
        {poll.anonymous ? <span className="poll-tag">Anonym</span> : null}
        {closed ? (
          <span className="poll-tag poll-tag-closed">Beendet</span>
        ) : poll.expires_at ? (
          <TimeLeft key={poll.expires_at} expiresAt={poll.expires_at} />
        ) : null}
      </div>
      {poll.options.map((option) => {
        const share = voteShare(option.votes || 0, total);
        const voters = (option.voters ?? []).map((voter) => voter.username).join(', ');
        const classes = ['poll-option'];
        if (option.voted_by_me) classes.push('poll-option-mine');
        if (closed) classes.push('poll-option-closed');
        return (
          <button
            key={option.id}
            type="button"
            className={classes.join(' ')}
            title={voters || undefined}
            disabled={votingFor === option.id}
            onClick={() => void vote(option.id)}
          >
            <span className="poll-bar" style={{ width: `${share}%` }} />
            <span className="poll-option-text">
              {option.voted_by_me ? <span className="poll-check">✓</span> : null}
              {option.emoji ? `${option.emoji} ` : ''}
              {option.text}
            </span>
            <span className="poll-option-count">
              {option.votes || 0} · {share}%
            </span>
          </button>
        );
      })}
      <div className="poll-footer">
        <span>{countText(total, 'Stimme', 'Stimmen')}</span>
        {!closed && canClose ? (
          <button type="button" className="poll-close-btn" onClick={onClose}>
            Umfrage beenden
          </button>
        ) : null}
      </div>
    </div>
  );
}
