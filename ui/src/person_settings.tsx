// Settings › Your name: the name every change made at this desk is recorded under, kept on this
// computer (the command API's person and savePerson). Until one is saved the field offers the
// computer account's full name.
import { useEffect, useState } from 'preact/hooks';
import { ApiError, call } from './api';

interface PersonView {
  name: string;
  suggested: string;
}

export function usePerson(): [PersonView | null, (name: string) => Promise<string | null>] {
  const [person, setPerson] = useState<PersonView | null>(null);
  useEffect(() => {
    call<PersonView>('person').then(setPerson, () => setPerson(null));
  }, []);
  const save = async (name: string): Promise<string | null> => {
    try {
      const saved = await call<{ name: string }>('savePerson', { name });
      setPerson((p) => ({ name: saved.name, suggested: p?.suggested ?? '' }));
      return null;
    } catch (e) {
      return e instanceof ApiError || e instanceof Error ? e.message : String(e);
    }
  };
  return [person, save];
}

export function PersonForm({ heading, onSaved }: { heading: string; onSaved?: () => void }) {
  const [person, save] = usePerson();
  const [edited, setEdited] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  if (!person) return null;
  const value = edited ?? (person.name || person.suggested);
  return (
    <section class="doc-section person-settings">
      <h2>{heading}</h2>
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
  return <PersonForm heading="Your name" />;
}

// Asked once on a desk where nobody has given a name yet: shown beside the workspace card until a
// name is saved, never in the way of the work.
export function PersonAsk() {
  const [person] = usePerson();
  const [done, setDone] = useState(false);
  if (!person || person.name || done) return null;
  return (
    <div class="card person-ask">
      <PersonForm heading="Who is at this desk?" onSaved={() => setDone(true)} />
    </div>
  );
}
