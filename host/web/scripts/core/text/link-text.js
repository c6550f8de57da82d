// Product links as spreadsheets hand them over: a target a spreadsheet
// program made relative ("../www.x.ir/p") or one without a scheme becomes
// "https://www.x.ir/p"; text that names no address is no link.

const SCHEME = /^[a-z][a-z0-9+.-]*:/i;
// Schemes a product link may have; "javascript:" and the like are no link.
const LINK_SCHEME = /^(?:https?|ftp):\/\/\S|^(?:mailto|tel):\S/i;
// A host with a dot and a name after it, before any path.
const HOST = /^[^\s/?#@:]+\.[^\s/?#@.:]{2,}(?::\d+)?(?:[/?#]|$)/;
// A web address typed where a spreadsheet program expected a file: it
// keeps it as a file address in the document's folder.
const FILE_HOLDING_HOST = /^file:\/\/[^?#]*?\/(www\.[^/]+\.[^/]+(?:\/.*)?)$/i;

// The link to store, or null when the text is no address.
export function normalizeLink(raw) {
  let s = raw == null ? '' : String(raw).trim();
  const file = FILE_HOLDING_HOST.exec(s);
  if (file) s = file[1];
  s = s.replace(/^(?:\.{1,2}[/\\])+/, '');
  if (s === '' || /\s/.test(s)) return null;
  if (s.startsWith('//')) return 'https:' + s;
  if (SCHEME.test(s) && !HOST.test(s)) return LINK_SCHEME.test(s) ? s : null;
  if (!HOST.test(s)) return null;
  // Kept as a file path, the address had its "?" and "#" escaped.
  return 'https://' + s.replace(/%3F/gi, '?').replace(/%23/g, '#');
}

// A link as two links naming one address compare equal.
export function comparableLink(link) {
  let s = normalizeLink(link) ?? (link == null ? '' : String(link).trim());
  try {
    s = decodeURIComponent(s);
  } catch (e) {
    // keep it as written
  }
  return s.replace(/^https?:\/\//i, '').replace(/\/$/, '').toLowerCase();
}

// Whether a stored link and a link read from a sheet name one address, so
// that our own workbook read back changes no link.
export function sameLink(stored, read) {
  if (stored === read) return true;
  return comparableLink(stored) === comparableLink(read);
}
