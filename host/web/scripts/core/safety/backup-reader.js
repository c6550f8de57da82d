// A backup file's JSON read piece by piece, as its text arrives: no text of
// the whole file is ever made (past a few hundred megabytes no browser
// engine can hold one). The top level is walked here; each product record,
// and each other value, is cut out and given to JSON.parse alone, so every
// part is read as strictly as JSON.parse reads a whole file, and anything
// that is not JSON fails with a SyntaxError as it would. A long picture is
// crossed by indexOf, not a character at a time.
//
// Bounds: one record's text, and any other value's, has at most so many
// characters; past them the file is refused with a sentence naming the part
// (restore-check.js then holds each record to its own, smaller bounds).

import { fmt } from '../text/format.js';

// Far above what restore-check.js lets a record hold (so that its message,
// naming the field, is the one a user sees), far below the engine's longest text.
export const BACKUP_RECORD_LIMIT = 128 * 1024 * 1024;
export const BACKUP_VALUE_LIMIT = 128 * 1024 * 1024;
// The keys a restore reads; the values of any other are read and dropped.
const KEPT_KEYS = new Set(['products', 'categories', 'settings', 'adText']);
const UNCHANGED = ' هیچ تغییری انجام نشد.';

// A part of the file past its bound.
export class BackupPartTooLarge extends Error {}

function recordTooLarge(position) {
  return new BackupPartTooLarge(`کالای شماره ${position} فایل بیش از حد بزرگ است (بیش از ${fmt(BACKUP_RECORD_LIMIT / 1048576)} میلیون نویسه).${UNCHANGED}`);
}

function valueTooLarge(key) {
  const what = key === null ? 'متن فایل' : `بخش «${key}» فایل`;
  return new BackupPartTooLarge(`${what} بیش از حد بزرگ است (بیش از ${fmt(BACKUP_VALUE_LIMIT / 1048576)} میلیون نویسه).${UNCHANGED}`);
}

function notJson() {
  return new SyntaxError('backup: not JSON');
}

const SPACE = /[^ \t\n\r]/g;
const STRUCTURE = /["{}[\]]/g;
const SCALAR_END = /[,\]} \t\n\r]/g;
const BACKSLASH = 92;

// Where the next character other than JSON's blanks is, or -1.
function nonBlank(text, from) {
  SPACE.lastIndex = from;
  return SPACE.exec(text) ? SPACE.lastIndex - 1 : -1;
}

// Scans a value that begins at `scan.start`, from `scan.at`; sets scan.end
// once the value's text is whole. `ended`: no more text will come.
function scanValue(text, scan, ended) {
  if (scan.at === scan.start) {
    const c = text[scan.start];
    if (c !== '"' && c !== '{' && c !== '[') scan.scalar = true;
  }
  if (scan.scalar) {
    SCALAR_END.lastIndex = scan.at;
    const found = SCALAR_END.exec(text);
    if (found) scan.end = found.index;
    else if (ended) scan.end = text.length;
    else scan.at = text.length;
    return;
  }
  while (scan.end < 0) {
    if (scan.inString) {
      const quote = text.indexOf('"', scan.at);
      if (quote < 0) {
        scan.at = text.length;
        return;
      }
      let before = quote - 1;
      while (text.charCodeAt(before) === BACKSLASH) before--;
      scan.at = quote + 1;
      if ((quote - 1 - before) % 2 === 1) continue;
      scan.inString = false;
      if (scan.depth === 0) scan.end = scan.at;
      continue;
    }
    STRUCTURE.lastIndex = scan.at;
    const found = STRUCTURE.exec(text);
    if (!found) {
      scan.at = text.length;
      return;
    }
    scan.at = found.index + 1;
    const c = found[0];
    if (c === '"') scan.inString = true;
    else if (c === '{' || c === '[') scan.depth++;
    else if (--scan.depth === 0) scan.end = scan.at;
  }
}

function newScan(start) {
  return { start, at: start, end: -1, depth: 0, inString: false, scalar: false };
}

// The value now scanned, once whole: parsed, or null while more must come.
function takeValue(r, bound, tooLarge) {
  if (!r.scan) r.scan = newScan(r.at);
  scanValue(r.text, r.scan, r.ended);
  if (r.scan.end < 0) {
    if (r.scan.at - r.scan.start > bound) throw tooLarge();
    if (r.ended) throw notJson();
    return null;
  }
  if (r.scan.end - r.scan.start > bound) throw tooLarge();
  const value = JSON.parse(r.text.slice(r.scan.start, r.scan.end));
  r.at = r.scan.end;
  r.scan = null;
  return { value };
}

// The next character after blanks, or null while more must come.
function next(r) {
  const found = nonBlank(r.text, r.at);
  if (found < 0) {
    r.at = r.text.length;
    if (r.ended && r.state !== 'done') throw notJson();
    return null;
  }
  r.at = found;
  return r.text[found];
}

function closeList(r) {
  r.at++;
  r.state = r.top === 'array' ? 'done' : 'after-member';
}

// One step of the walk; false when more text must come first.
function step(r) {
  if (r.state === 'scalar') {
    const got = takeValue(r, BACKUP_VALUE_LIMIT, () => valueTooLarge(null));
    if (!got) return false;
    r.kept.value = got.value;
    r.state = 'done';
    return true;
  }
  if (r.state === 'value' && r.scan === null) {
    const c = next(r);
    if (c === null) return false;
    if (r.key === 'products' && c === '[') {
      r.at++;
      r.entries = [];
      r.kept.products = r.entries;
      r.firstInList = true;
      r.state = 'element';
      return true;
    }
  }
  if (r.state === 'value') {
    const got = takeValue(r, BACKUP_VALUE_LIMIT, () => valueTooLarge(r.key));
    if (!got) return false;
    if (KEPT_KEYS.has(r.key)) r.kept[r.key] = got.value;
    r.state = 'after-member';
    return true;
  }
  if (r.state === 'member' && r.scan !== null) {
    const got = takeValue(r, BACKUP_VALUE_LIMIT, () => valueTooLarge(null));
    if (!got) return false;
    if (typeof got.value !== 'string') throw notJson();
    r.key = got.value;
    r.state = 'colon';
    return true;
  }
  if (r.state === 'element' && r.scan !== null) return takeEntry(r);
  const c = next(r);
  if (c === null) return false;
  return punctuation(r, c);
}

function takeEntry(r) {
  const got = takeValue(r, BACKUP_RECORD_LIMIT, () => recordTooLarge(r.entries.length + 1));
  if (!got) return false;
  r.entries.push(got.value);
  r.state = 'after-element';
  return true;
}

// A step at a character outside any value.
function punctuation(r, c) {
  switch (r.state) {
    case 'start':
      if (c === '[') {
        r.top = 'array';
        r.entries = [];
        r.kept.value = r.entries;
        r.firstInList = true;
        r.state = 'element';
        r.at++;
      } else if (c === '{') {
        r.top = 'object';
        r.firstInList = true;
        r.state = 'member';
        r.at++;
      } else r.state = 'scalar';
      return true;
    case 'member':
      if (c === '}' && r.firstInList) {
        r.at++;
        r.state = 'done';
        return true;
      }
      if (c !== '"') throw notJson();
      r.firstInList = false;
      r.scan = newScan(r.at);
      return true;
    case 'colon':
      if (c !== ':') throw notJson();
      r.at++;
      r.state = 'value';
      return true;
    case 'after-member':
      if (c === '}') r.state = 'done';
      else if (c === ',') r.state = 'member';
      else throw notJson();
      r.at++;
      return true;
    case 'element':
      if (c === ']' && r.firstInList) {
        closeList(r);
        return true;
      }
      r.firstInList = false;
      r.scan = newScan(r.at);
      return takeEntry(r);
    case 'after-element':
      if (c === ']') closeList(r);
      else if (c === ',') {
        r.at++;
        r.state = 'element';
      } else throw notJson();
      return true;
    default: // done: only blanks may follow
      throw notJson();
  }
}

// Runs the walk as far as the text goes, then keeps only what is still
// needed: the value being scanned, from its start.
function run(r) {
  while (step(r));
  const keepFrom = r.scan ? r.scan.start : r.at;
  if (keepFrom > 0) {
    r.text = r.text.slice(keepFrom);
    if (r.scan) {
      r.scan.at -= keepFrom;
      r.scan.start = 0;
    }
    r.at -= keepFrom;
  }
}

/**
 * A reader: `push(text)` gives it the file's next text, `end()` says there
 * is no more and returns what a restore reads of the file: the parsed value
 * for a file that is not an object (a bare array of records), else an object
 * of the keys it reads (`products`, `categories`, `settings`, `adText`)
 * that the file has. Both throw a SyntaxError for text that is not JSON, and
 * BackupPartTooLarge for a part past its bound.
 */
export function backupReader() {
  // state: start, member, colon, value, after-member, element, after-element, scalar, done
  const r = {
    text: '', at: 0, state: 'start', top: null /* 'array' or 'object' */, kept: Object.create(null),
    key: null, entries: null, firstInList: false, scan: null, ended: false,
  };
  return {
    push(more) {
      r.text = r.text ? r.text + more : more;
      run(r);
    },
    end() {
      r.ended = true;
      run(r);
      if (r.state !== 'done') throw notJson();
      return r.top === 'object' ? r.kept : r.kept.value;
    },
  };
}
