// A product's picture field, imageData: empty (no picture), the picture
// itself as a data URL, or PICTURE_STORED once the picture has been moved
// into the picture store. The mark stands in the field's own place, so a
// record keeps its field order and a backup can put the picture back there.

export const PICTURE_STORED = 'picture-store';

// The picture the record carries itself, or null (none, or stored apart).
// Only text is a picture: anything else stays in the record as it is.
export function carriedPicture(p) {
  const v = p.imageData;
  return typeof v === 'string' && v !== '' && v !== PICTURE_STORED ? v : null;
}

export function pictureStoredApart(p) {
  return p.imageData === PICTURE_STORED;
}

// The record as the products store keeps it: a carried picture gives way to
// the mark; other records are kept as they are.
export function recordWithoutPicture(p) {
  return carriedPicture(p) === null ? p : { ...p, imageData: PICTURE_STORED };
}

// The record whole again, the picture back in its field's place.
export function recordWithPicture(p, picture) {
  return { ...p, imageData: picture };
}

// The bytes and type of a base64 data URL, or null for any other text.
export function dataUrlBytes(dataUrl) {
  const comma = dataUrl.indexOf(',');
  if (!dataUrl.startsWith('data:') || comma < 0) return null;
  const head = dataUrl.slice(0, comma);
  if (!/;base64$/i.test(head)) return null;
  const body = dataUrl.slice(comma + 1);
  const type = (head.match(/^data:([^;,]*)/) || [])[1] || '';
  if (Uint8Array.fromBase64) return { type, bytes: Uint8Array.fromBase64(body) };
  const bin = atob(body);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return { type, bytes };
}

// Bytes as a base64 data URL of the given type.
export function bytesDataUrl(type, bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (view.toBase64) return `data:${type};base64,${view.toBase64()}`;
  let bin = '';
  for (let i = 0; i < view.length; i += 0x8000) bin += String.fromCharCode.apply(null, view.subarray(i, i + 0x8000));
  return `data:${type};base64,${btoa(bin)}`;
}
