// Settings › Your name: the name every change made at this desk is recorded under, kept on this
// computer (the command API's person and savePerson). Until one is saved the field offers the
// computer account's full name.
import { useEffect, useState } from 'preact/hooks';
import { ApiError, call } from './api';

const PERSON_SAVED = 'ordovan-person-saved';

interface PersonView {
  name: string;
  suggested: string;
}

export function usePerson(): [PersonView | null, (name: string) => Promise<string | null>] {
  const [person, setPerson] = useState<PersonView | null>(null);
  useEffect(() => {
    const ask = () => call<PersonView>('person').then(setPerson, () => setPerson(null));
    void ask();
    // A name saved in one place (Settings, the ask) is the name everywhere.
    window.addEventListener(PERSON_SAVED, ask);
    return () => window.removeEventListener(PERSON_SAVED, ask);
  }, []);
  const save = async (name: string): Promise<string | null> => {
    try {
      const saved = await call<{ name: string }>('savePerson', { name });
      setPerson((p) => ({ name: saved.name, suggested: p?.suggested ?? '' }));
      window.dispatchEvent(new Event(PERSON_SAVED));
      return null;
    } catch (e) {
      return e instanceof ApiError || e instanceof Error ? e.message : String(e);
    }
  };
  return [person, save];
}

// `heading` is a section heading in Settings, and a plain bold line where it asks beside the work
// (so the cards' headings stay the cards').
export function PersonForm({ heading, asHeading, onSaved }: { heading: string; asHeading: boolean; onSaved?: () => void }) {
  const [person, save] = usePerson();
  const [edited, setEdited] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  if (!person) return null;
  const value = edited ?? (person.name || person.suggested);
  return (
    <section class="doc-section person-settings" aria-label={asHeading ? undefined : heading}>
      {asHeading ? (
        <h2>{heading}</h2>
      ) : (
        <p>
          <strong>{heading}</strong>
        </p>
      )}
      <p class="meta">Every change you make here is recorded under this name.</p>
      <label class="field">
        <span>Your name</span>
        <input type="text" value={value} onInput={(e) => setEdited((e.currentTarget as HTMLInputElement).value)} />
      </label>
      {failure && <p class="form-error" role="alert">{failure}</p>}
      {note && <p class="meta">{note}</p>}
      <button
        type="button"
        class="button"
        onClick={async () => {
          setNote(null);
          const why = await save(value);
          setFailure(why);
          if (!why) {
            setEdited(null);
            setNote('Saved.');
            onSaved?.();
          }
        }}
      >
        Save name
      </button>
    </section>
  );
}

export function PersonSettings() {
  return <PersonForm heading="Your name" asHeading />;
}

// Asked once on a desk where nobody has given a name yet: shown at the top of the inspector region
// until a name is saved, never in the way of the work.
export function PersonAsk() {
  const [person] = usePerson();
  const [done, setDone] = useState(false);
  if (!person || person.name || done) return null;
  return (
    <div class="card person-ask">
      <PersonForm heading="Who is at this desk?" asHeading={false} onSaved={() => setDone(true)} />
    </div>
  );
}
