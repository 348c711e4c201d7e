// The one way the interface reaches the service: POST /api/<command> with a JSON body, on the
// page's own origin. Browser mode and the desktop window's scheme both answer these addresses.

export class ApiError extends Error {
  constructor(readonly status: number, message: string) {
    super(message);
  }
}

export async function call<T>(command: string, body: unknown = {}): Promise<T> {
  const response = await fetch(`/api/${command}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
    credentials: 'same-origin',
  });
  const text = await response.text();
  let value: unknown = null;
  try {
    value = text ? JSON.parse(text) : null;
  } catch {
    throw new ApiError(response.status, `Unreadable answer to ${command}`);
  }
  if (!response.ok) {
    const message = (value as { error?: string } | null)?.error ?? `${command} failed`;
    throw new ApiError(response.status, message);
  }
  return value as T;
}
