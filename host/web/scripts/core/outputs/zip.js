// The page's own zip writer: entries of text or bytes, no extras. makeZip
// stores them (method 0), with no time unless given one (the import
// template is the same bytes every time); makeDeflatedZip compresses them
// through the platform's DEFLATE (the workbook and the full program backup,
// sent through messengers) and dates them.

const ZIP_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
// Record fields are 16 and 32 bits wide; 0xFFFFFFFF itself would announce Zip64.
const ZIP_MAX_ENTRIES = 0xFFFF;
const ZIP_MAX_NAME_BYTES = 0xFFFF;
const ZIP_MAX_SIZE = 0xFFFFFFFE;

export function u16(n) {
  return new Uint8Array([n & 0xFF, (n >>> 8) & 0xFF]);
}

export function u32(n) {
  return new Uint8Array([n & 0xFF, (n >>> 8) & 0xFF, (n >>> 16) & 0xFF, (n >>> 24) & 0xFF]);
}

export function concat(arrays) {
  let length = 0;
  for (const a of arrays) length += a.length;
  const out = new Uint8Array(length);
  let at = 0;
  for (const a of arrays) {
    out.set(a, at);
    at += a.length;
  }
  return out;
}

// CRC-32 of ZIP (reflected, polynomial 0xEDB88320), eight bytes a step
// (slicing-by-8): table k holds the remainder of a byte followed by k zero
// bytes, so the eight lookups of a step are independent. A workbook's
// megabytes made the byte-at-a-time loop a large part of an export.
const CRC_TABLES = (() => {
  const table = new Int32Array(8 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
    table[n] = c;
  }
  for (let k = 1; k < 8; k++) {
    for (let n = 0; n < 256; n++) {
      const previous = table[(k - 1) * 256 + n];
      table[k * 256 + n] = (previous >>> 8) ^ table[previous & 0xFF];
    }
  }
  return table;
})();

export function crc32(bytes) {
  const t = CRC_TABLES;
  const n = bytes.length;
  let crc = -1;
  let i = 0;
  for (; i + 8 <= n; i += 8) {
    const low = crc ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    crc = t[1792 + (low & 0xFF)] ^ t[1536 + ((low >>> 8) & 0xFF)] ^ t[1280 + ((low >>> 16) & 0xFF)] ^ t[1024 + (low >>> 24)]
      ^ t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^ t[256 + bytes[i + 6]] ^ t[bytes[i + 7]];
  }
  for (; i < n; i++) crc = (crc >>> 8) ^ t[(crc ^ bytes[i]) & 0xFF];
  return (crc ^ -1) >>> 0;
}

// UTF-8 needs at most three bytes per UTF-16 unit (four per surrogate pair).
const UTF8_MOST_PER_UNIT = 3;

// files: a Map or a plain object of entry name -> content, in archive order.
// A content is a text, or an array of texts written one after another (so a
// long part need not be joined into one string first; a surrogate pair must
// not be split between two of them), or bytes (a Uint8Array) stored as they are.
// Returns the archive as a Blob; refuses what the record fields cannot hold.
// Every name and text is encoded once, straight into its place in one buffer
// sized for the most UTF-8 could need: the entries, then the central
// directory (which copies the names), then the end record.
// `date`, when given, is every entry's time (local time, as zip tools show
// it); without it the time fields are 0.
export function makeZip(files, { date = null } = {}) {
  const entries = zipEntriesOf(files);
  const when = date ? dosDateTime(date) : { time: 0, day: 0 };
  let room = 22;
  for (const [name, texts] of entries) {
    room += 30 + 46 + UTF8_MOST_PER_UNIT * 2 * name.length;
    for (const text of texts) room += (typeof text === 'string' ? UTF8_MOST_PER_UNIT : 1) * text.length;
  }
  const buf = new Uint8Array(room);
  const view = new DataView(buf.buffer);
  const encoder = new TextEncoder();
  const placed = [];
  let at = 0;
  for (const [name, texts] of entries) {
    const offset = at;
    const nameBytes = encoder.encodeInto(name, buf.subarray(offset + 30)).written;
    if (nameBytes > ZIP_MAX_NAME_BYTES) {
      throw new Error('zip: entry name longer than ' + ZIP_MAX_NAME_BYTES + ' bytes');
    }
    const dataAt = offset + 30 + nameBytes;
    let size = 0;
    for (const text of texts) {
      if (typeof text === 'string') size += encoder.encodeInto(text, buf.subarray(dataAt + size)).written;
      else {
        buf.set(text, dataAt + size);
        size += text.length;
      }
    }
    if (size > ZIP_MAX_SIZE) throw new Error('zip: entry "' + name + '" is 4 GiB or larger');
    const flag = /[^\x00-\x7F]/.test(name) ? 0x0800 : 0;
    const crc = crc32(buf.subarray(dataAt, dataAt + size));
    view.setUint32(offset, 0x04034B50, true);
    writeCommon(view, offset + 4, { flag, crc, size, stored: size, nameBytes, method: 0, ...when });
    placed.push({ offset, flag, crc, size, nameBytes });
    at = dataAt + size;
    if (at > ZIP_MAX_SIZE) throw new Error('zip: archive would reach 4 GiB');
  }
  const bodyLength = at;
  for (const { offset, flag, crc, size, nameBytes } of placed) {
    view.setUint32(at, 0x02014B50, true);
    view.setUint16(at + 4, 20, true);
    writeCommon(view, at + 6, { flag, crc, size, stored: size, nameBytes, method: 0, ...when });
    // comment length, disk, internal and external attributes stay 0
    view.setUint32(at + 42, offset, true);
    buf.copyWithin(at + 46, offset + 30, offset + 30 + nameBytes);
    at += 46 + nameBytes;
  }
  const directoryLength = at - bodyLength;
  if (directoryLength > ZIP_MAX_SIZE) throw new Error('zip: central directory would reach 4 GiB');
  view.setUint32(at, 0x06054B50, true);
  view.setUint16(at + 8, entries.length, true);
  view.setUint16(at + 10, entries.length, true);
  view.setUint32(at + 12, directoryLength, true);
  view.setUint32(at + 16, bodyLength, true);
  at += 22;
  return new Blob([buf.subarray(0, at)], { type: ZIP_TYPE });
}

// The entries as [name, contents]: texts as TextEncoder takes them (nothing
// for an absent text), or one byte array.
function zipEntriesOf(files) {
  const entries = (files instanceof Map ? [...files] : Object.entries(files))
    .map(([name, content]) => [String(name), content instanceof Uint8Array ? [content]
      : (Array.isArray(content) ? content : [content]).map((text) => (text === undefined ? '' : String(text)))]);
  if (entries.length > ZIP_MAX_ENTRIES) {
    throw new Error('zip: too many entries (' + entries.length + '; at most ' + ZIP_MAX_ENTRIES + ')');
  }
  return entries;
}

// MS-DOS time and date fields of a moment, in local time; the format
// starts in 1980 and keeps seconds in steps of two.
export function dosDateTime(date) {
  if (date.getFullYear() < 1980) return { time: 0, day: (1 << 5) | 1 };
  const time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
  const day = ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
  return { time, day };
}

// The fields both headers share, from "version needed" to "extra length".
function writeCommon(view, at, { flag, method, time, day, crc, stored, size, nameBytes }) {
  view.setUint16(at, 20, true);
  view.setUint16(at + 2, flag, true);
  view.setUint16(at + 4, method, true);
  view.setUint16(at + 6, time, true);
  view.setUint16(at + 8, day, true);
  view.setUint32(at + 10, crc, true);
  view.setUint32(at + 14, stored, true);
  view.setUint32(at + 18, size, true);
  view.setUint16(at + 22, nameBytes, true);
}

// One entry's contents as one byte array.
function entryBytes(contents, encoder) {
  if (contents.length === 1 && contents[0] instanceof Uint8Array) return contents[0];
  const chunks = contents.map((c) => (typeof c === 'string' ? encoder.encode(c) : c));
  return chunks.length === 1 ? chunks[0] : concat(chunks);
}

async function deflateRaw(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/**
 * The archive of `files` (as for makeZip) with each entry compressed by
 * DEFLATE (method 8), or stored when that would not make it smaller, and
 * dated `date` (local time). Resolves with a Blob of the type makeZip gives.
 */
export async function makeDeflatedZip(files, { date = new Date() } = {}) {
  const encoder = new TextEncoder();
  const when = dosDateTime(date);
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, contents] of zipEntriesOf(files)) {
    const nameBytes = encoder.encode(name);
    if (nameBytes.length > ZIP_MAX_NAME_BYTES) throw new Error('zip: entry name longer than ' + ZIP_MAX_NAME_BYTES + ' bytes');
    const data = entryBytes(contents, encoder);
    if (data.length > ZIP_MAX_SIZE) throw new Error('zip: entry "' + name + '" is 4 GiB or larger');
    const deflated = data.length ? await deflateRaw(data) : data;
    const method = deflated.length < data.length ? 8 : 0;
    const body = method ? deflated : data;
    const fields = {
      flag: /[^\x00-\x7F]/.test(name) ? 0x0800 : 0, method, ...when,
      crc: crc32(data), stored: body.length, size: data.length, nameBytes: nameBytes.length,
    };
    const local = new Uint8Array(30 + nameBytes.length);
    const lv = new DataView(local.buffer);
    lv.setUint32(0, 0x04034B50, true);
    writeCommon(lv, 4, fields);
    local.set(nameBytes, 30);
    const central = new Uint8Array(46 + nameBytes.length);
    const cv = new DataView(central.buffer);
    cv.setUint32(0, 0x02014B50, true);
    cv.setUint16(4, 20, true);
    writeCommon(cv, 6, fields);
    cv.setUint32(42, offset, true);
    central.set(nameBytes, 46);
    locals.push(local, body);
    centrals.push(central);
    offset += local.length + body.length;
    if (offset > ZIP_MAX_SIZE) throw new Error('zip: archive would reach 4 GiB');
  }
  const directory = concat(centrals);
  const end = new Uint8Array(22);
  const ev = new DataView(end.buffer);
  ev.setUint32(0, 0x06054B50, true);
  ev.setUint16(8, centrals.length, true);
  ev.setUint16(10, centrals.length, true);
  ev.setUint32(12, directory.length, true);
  ev.setUint32(16, offset, true);
  return new Blob([...locals, directory, end], { type: ZIP_TYPE });
}

// The same archive as makeZip, for entries whose data are at hand already
// as Blob parts with their CRC-32 and byte count ({ name, data, crc, size }):
// the data go into the archive's Blob as they are, never into one buffer,
// so an entry may be larger than any text or buffer the page can hold.
// Every entry dated `date` (local time) when given.
export function makeZipOfParts(entries, { date = null } = {}) {
  if (entries.length > ZIP_MAX_ENTRIES) {
    throw new Error('zip: too many entries (' + entries.length + '; at most ' + ZIP_MAX_ENTRIES + ')');
  }
  const encoder = new TextEncoder();
  const when = date ? dosDateTime(date) : { time: 0, day: 0 };
  const parts = [];
  const central = [];
  let at = 0;
  for (const { name, data, crc, size } of entries) {
    const nameBytes = encoder.encode(String(name));
    if (nameBytes.length > ZIP_MAX_NAME_BYTES) throw new Error('zip: entry name longer than ' + ZIP_MAX_NAME_BYTES + ' bytes');
    if (size > ZIP_MAX_SIZE) throw new Error('zip: entry "' + name + '" is 4 GiB or larger');
    const fields = { flag: /[^\x00-\x7F]/.test(name) ? 0x0800 : 0, method: 0, ...when, crc, stored: size, size, nameBytes: nameBytes.length };
    const local = new Uint8Array(30 + nameBytes.length);
    const view = new DataView(local.buffer);
    view.setUint32(0, 0x04034B50, true);
    writeCommon(view, 4, fields);
    local.set(nameBytes, 30);
    parts.push(local, data);
    const record = new Uint8Array(46 + nameBytes.length);
    const recordView = new DataView(record.buffer);
    recordView.setUint32(0, 0x02014B50, true);
    recordView.setUint16(4, 20, true);
    writeCommon(recordView, 6, fields);
    recordView.setUint32(42, at, true);
    record.set(nameBytes, 46);
    central.push(record);
    at += local.length + size;
    if (at > ZIP_MAX_SIZE) throw new Error('zip: archive would reach 4 GiB');
  }
  let directoryLength = 0;
  for (const record of central) directoryLength += record.length;
  const end = new Uint8Array(22);
  const endView = new DataView(end.buffer);
  endView.setUint32(0, 0x06054B50, true);
  endView.setUint16(8, entries.length, true);
  endView.setUint16(10, entries.length, true);
  endView.setUint32(12, directoryLength, true);
  endView.setUint32(16, at, true);
  return new Blob([...parts, ...central, end], { type: ZIP_TYPE });
}
