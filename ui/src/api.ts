// The one way the interface reaches the service: POST /api/<command> on the page's own origin,
// with a JSON body, or with a file. Browser mode and the desktop window's scheme both answer these
// addresses.

// Browser mode's launch token. The server prints it in the start address; the page takes it from
// there once, drops it from the address bar (and so from history and bookmarks) and keeps it in
// this tab's sessionStorage, which belongs to this origin, port included, so a reload still
// works. It is sent as a header on every call and never put in a cookie: cookies go to every
// port of 127.0.0.1, whichever program listens there. The window's scheme needs none.
const TOKEN_KEY = 'ordovan.token';

function takeToken(): string | null {
  const address = new URL(window.location.href);
  const given = address.searchParams.get('token');
  if (given !== null) {
    address.searchParams.delete('token');
    history.replaceState(history.state, '', address.pathname + address.search + address.hash);
  }
  try {
    if (given !== null) sessionStorage.setItem(TOKEN_KEY, given);
    return given ?? sessionStorage.getItem(TOKEN_KEY);
  } catch {
    return given; // storage refused: the token lasts until the page is reloaded
  }
}

const token = takeToken();

function withToken(headers: Record<string, string> = {}): Record<string, string> {
  return token ? { ...headers, 'X-Ordovan-Token': token } : headers;
}

export class ApiError extends Error {
  constructor(readonly status: number, message: string, readonly body: Record<string, unknown> = {}) {
    super(message);
  }
}

async function answerOf<T>(command: string, response: Response): Promise<T> {
  const text = await response.text();
  let value: unknown = null;
  try {
    value = text ? JSON.parse(text) : null;
  } catch {
    throw new ApiError(response.status, `Unreadable answer to ${command}`);
  }
  if (!response.ok) {
    const body = (value ?? {}) as Record<string, unknown>;
    const message = typeof body.error === 'string' ? body.error : `${command} failed`;
    throw new ApiError(response.status, message, body);
  }
  return value as T;
}

export async function call<T>(command: string, body: unknown = {}): Promise<T> {
  const response = await fetch(`/api/${command}`, {
    method: 'POST',
    headers: withToken({ 'Content-Type': 'application/json' }),
    body: JSON.stringify(body),
    credentials: 'omit',
  });
  return answerOf<T>(command, response);
}

// A command with one file: the JSON arguments and the file travel as two parts of one form. The
// type the file reports goes along as `fileType`, since a browser writes an empty type as
// application/octet-stream in the form.
export async function upload<T>(command: string, args: Record<string, unknown>, file: File | null): Promise<T> {
  const withType = file ? { ...args, fileType: file.type } : args;
  // WebKitGTK cannot hand a custom-scheme request a body made of blob parts (the window crashes,
  // or the read fails), so the form is written out here as one flat buffer.
  const boundary = `----OrdovanForm${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;
  const encoder = new TextEncoder();
  const part = (name: string, filename: string, type: string) =>
    encoder.encode(
      `--${boundary}\r\nContent-Disposition: form-data; name="${name}"; filename="${filename.replace(/["\r\n]/g, '_')}"\r\n` +
        `Content-Type: ${type}\r\n\r\n`,
    );
  const pieces: Uint8Array[] = [part('json', 'args.json', 'application/json'), encoder.encode(JSON.stringify(withType))];
  if (file) {
    pieces.push(encoder.encode('\r\n'), part('file', file.name, file.type || 'application/octet-stream'));
    pieces.push(new Uint8Array(await file.arrayBuffer()));
  }
  pieces.push(encoder.encode(`\r\n--${boundary}--\r\n`));
  const body = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of pieces) {
    body.set(p, at);
    at += p.length;
  }
  const response = await fetch(`/api/${command}`, {
    method: 'POST',
    headers: withToken({ 'Content-Type': `multipart/form-data; boundary=${boundary}` }),
    body,
    credentials: 'omit',
  });
  return answerOf<T>(command, response);
}

// A stored file (a recording, a document) as an in-memory blob: address. An element's own request
// for /api/blob could not carry the token, and the window's media stack plays no custom-scheme
// address, while both play and show blob: addresses. The caller revokes the address.
export async function blobAddress(address: string): Promise<string> {
  const response = await fetch(address, { headers: withToken(), credentials: 'omit' });
  if (!response.ok) await answerOf('blob', response);
  return URL.createObjectURL(await response.blob());
}
