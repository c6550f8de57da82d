// The host's sync folder interface (under /sync/), as the page calls it:
// its key asked once and again when the host started anew, every answer
// checked. Errors carry the host's word (`code`) and, for a write at a
// size other than ours, the file's size.

let key = null;

export class SyncHostError extends Error {
  constructor(status, body) {
    super((body && body.error) || 'HTTP ' + status);
    this.status = status;
    this.code = body && body.error;
    this.size = body && body.size;
  }
}

async function fetchKey() {
  const r = await fetch('/sync/key', { cache: 'no-store' });
  if (!r.ok) throw new SyncHostError(r.status, await r.json().catch(() => null));
  key = (await r.json()).key;
  return key;
}

async function call(method, path, body = undefined, retried = false) {
  if (!key) await fetchKey();
  const r = await fetch(path, { method, body, cache: 'no-store', headers: { 'X-Tovrelin-Key': key } });
  if (r.ok) return r;
  const answer = await r.json().catch(() => null);
  if (r.status === 403 && answer && answer.error === 'wrong-key' && !retried) {
    key = null;
    return call(method, path, body, true);
  }
  throw new SyncHostError(r.status, answer);
}

const q = (params) => new URLSearchParams(params).toString();

export async function hostFolder() {
  return (await call('GET', '/sync/folder')).json();
}

export async function setHostFolder(path, create) {
  return (await call('POST', '/sync/folder' + (create ? '?create=1' : ''), path)).json();
}

export async function listFolder() {
  return (await call('GET', '/sync/list')).json();
}

// The file's bytes from `from` on (at most what the host sends at once).
export async function readFile(name, from = 0) {
  const r = await call('GET', '/sync/read?' + q({ name, from }));
  return { bytes: new Uint8Array(await r.arrayBuffer()), size: Number(r.headers.get('X-Tovrelin-File-Size')) };
}

// The whole file, read on while the host sends it in parts.
export async function readWhole(name) {
  const parts = [];
  let at = 0;
  for (;;) {
    const { bytes, size } = await readFile(name, at);
    parts.push(bytes);
    at += bytes.length;
    if (!bytes.length || at >= size) break;
  }
  const whole = new Uint8Array(at);
  let o = 0;
  for (const p of parts) {
    whole.set(p, o);
    o += p.length;
  }
  return whole;
}

export async function appendFile(name, at, bytes) {
  return (await (await call('POST', '/sync/append?' + q({ name, at }), bytes)).json()).size;
}

export async function renameFile(from, to) {
  return (await call('POST', '/sync/rename?' + q({ from, to }))).json();
}

// Writes a whole file under its temporary name, then renames it into place:
// another PC reads the old file or the whole new one.
export async function writeWhole(name, temporary, bytes) {
  const PART = 4 * 1024 * 1024;
  let at = 0;
  do {
    const part = bytes.subarray(at, at + PART);
    at = await appendFile(temporary, at, part);
  } while (at < bytes.length);
  await renameFile(temporary, name);
}
