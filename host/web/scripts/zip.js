// The page's own zip writer: text entries, stored uncompressed (method 0), no
// times, no extras. Used for the Excel workbook and the full program backup.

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

// Bit by bit, lowest bit first: no table to build or keep.
export function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; i++) {
    crc ^= bytes[i];
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// files: a Map or a plain object of entry name -> text, in archive order.
// Returns the archive as a Blob; refuses what the record fields cannot hold.
export function makeZip(files) {
  const entries = files instanceof Map ? [...files] : Object.entries(files);
  if (entries.length > ZIP_MAX_ENTRIES) {
    throw new Error('zip: too many entries (' + entries.length + '; at most ' + ZIP_MAX_ENTRIES + ')');
  }
  const encoder = new TextEncoder();
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of entries) {
    const nameBytes = encoder.encode(name);
    const data = encoder.encode(text);
    if (nameBytes.length > ZIP_MAX_NAME_BYTES) {
      throw new Error('zip: entry name longer than ' + ZIP_MAX_NAME_BYTES + ' bytes');
    }
    if (data.length > ZIP_MAX_SIZE) throw new Error('zip: entry "' + name + '" is 4 GiB or larger');
    const flag = /[^\x00-\x7F]/.test(name) ? 0x0800 : 0;
    const crc = crc32(data);
    // Fields shared by both headers from "version needed" to "extra length".
    const common = concat([u16(20), u16(flag), u16(0), u16(0), u16(0), u32(crc),
      u32(data.length), u32(data.length), u16(nameBytes.length), u16(0)]);
    locals.push(concat([u32(0x04034B50), common, nameBytes, data]));
    centrals.push(concat([u32(0x02014B50), u16(20), common, u16(0), u16(0), u16(0),
      u32(0), u32(offset), nameBytes]));
    offset += 30 + nameBytes.length + data.length;
    if (offset > ZIP_MAX_SIZE) throw new Error('zip: archive would reach 4 GiB');
  }
  const body = concat(locals);
  const directory = concat(centrals);
  if (directory.length > ZIP_MAX_SIZE) throw new Error('zip: central directory would reach 4 GiB');
  const end = concat([u32(0x06054B50), u16(0), u16(0), u16(entries.length), u16(entries.length),
    u32(directory.length), u32(body.length), u16(0)]);
  return new Blob([body, directory, end], { type: ZIP_TYPE });
}
