// Product links as spreadsheets hand them over: a target a spreadsheet
// program made relative ("../www.x.ir/p") or one without a scheme becomes
// "https://www.x.ir/p"; text that names no address is no link.

const SCHEME = /^[a-z][a-z0-9+.-]*:/i;
// A host with a dot and a name after it, before any path.
const HOST = /^[^\s/?#@]+\.[^\s/?#@.]{2,}(?::\d+)?(?:[/?#]|$)/;

// The link to store, or null when the text is no address.
export function normalizeLink(raw) {
  let s = raw == null ? '' : String(raw).trim();
  s = s.replace(/^(?:\.{1,2}[/\\])+/, '');
  if (s === '' || /\s/.test(s)) return null;
  if (s.startsWith('//')) return 'https:' + s;
  if (SCHEME.test(s) && !/^[^/]+\.[^/]+:\d/.test(s)) return s;
  return HOST.test(s) ? 'https://' + s : null;
}

function comparable(link) {
  let s = normalizeLink(link) ?? (link == null ? '' : String(link).trim());
  try {
    s = decodeURI(s);
  } catch (e) {
    // keep it as written
  }
  return s.replace(/^https?:\/\//i, '').replace(/\/$/, '').toLowerCase();
}

// Whether a stored link and a link read from a sheet name one address, so
// that our own workbook read back changes no link.
export function sameLink(stored, read) {
  return comparable(stored) === comparable(read);
}
