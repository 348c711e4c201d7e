// In place of an empty firm workspace: the shared store chosen in Settings is still an empty
// database while this computer holds the firm's matters. The page offers to copy them there (the
// same copy and check as `ordovan store migrate`, with its progress), or to start the shared store
// empty; nothing is written there until one is chosen.
import { useEffect, useRef, useState } from 'preact/hooks';
import { ApiError, call } from './api';
import type { CopyOffer } from './models';

interface Props {
  offer: CopyOffer;
  // Opens the firm workspace again: from the copy, or (`startEmpty`) from the empty store.
  onDone: (startEmpty: boolean) => void;
}

interface Progress {
  running: boolean;
  done: number;
  total: number;
}

const POLL_MS = 250;
const matters = (n: number) => `${n.toLocaleString('en-US')} ${n === 1 ? 'matter' : 'matters'}`;

export function StoreCopyOffer({ offer, onDone }: Props) {
  const [copying, setCopying] = useState(false);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => heading.current?.focus(), []);

  const copy = async () => {
    setCopying(true);
    setFailure(null);
    // The copy answers once it is made and checked; meanwhile its progress is asked for.
    const timer = window.setInterval(() => {
      call<Progress>('copyProgress').then((p) => p.running && setProgress(p), () => {});
    }, POLL_MS);
    try {
      await call<{ matters: number; message: string }>('copyToStore');
      onDone(false);
    } catch (e) {
      setFailure(e instanceof ApiError || e instanceof Error ? e.message : String(e));
    } finally {
      window.clearInterval(timer);
      setCopying(false);
      setProgress(null);
    }
  };

  return (
    <article class="settings store-copy-offer" aria-labelledby="copy-offer-title">
      <h1 id="copy-offer-title" tabIndex={-1} ref={heading}>
        The firm store is empty
      </h1>
      <p>
        This workstation now keeps the firm workspace in <code class="address">{offer.to}</code>, which holds nothing yet. This computer holds{' '}
        {matters(offer.matters)} of the firm in <code class="address">{offer.from}</code>.
      </p>
      <p>Copy them there to go on with them from every workstation, or start the shared store empty. The file on this computer is left as it is.</p>
      <div class="save-row">
        <button type="button" class="button primary" disabled={copying} onClick={() => void copy()}>
          {copying ? 'Copying…' : `Copy ${matters(offer.matters)} there`}
        </button>
        <button type="button" class="button" disabled={copying} onClick={() => onDone(true)}>
          Start empty
        </button>
      </div>
      {copying && (
        <p class="copy-progress" role="status">
          {progress && progress.total > 0 ? `Copying matters: ${progress.done.toLocaleString('en-US')} of ${progress.total.toLocaleString('en-US')}` : 'Copying matters…'}
          {progress && progress.total > 0 && <progress max={progress.total} value={progress.done} aria-label="Copied so far" />}
        </p>
      )}
      {failure && (
        <p class="form-error" role="alert">
          {failure}
        </p>
      )}
    </article>
  );
}
