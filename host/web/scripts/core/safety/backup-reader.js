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

/**
 * A reader: `push(text)` gives it the file's next text, `end()` says there
 * is no more and returns what a restore reads of the file: the parsed value
 * for a file that is not an object (a bare array of records), else an object
 * of the keys it reads (`products`, `categories`, `settings`, `adText`)
 * that the file has. Both throw a SyntaxError for text that is not JSON, and
 * BackupPartTooLarge for a part past its bound.
 */
export function backupReader() {
  let text = '';
  let at = 0;
  // start, member, colon, value, after-member, element, after-element, scalar, done
  let state = 'start';
  let top = null; // 'array' or 'object'
  const kept = Object.create(null);
  let key = null;
  let entries = null;
  let firstInList = false;
  let scan = null;
  let ended = false;

  // The value now scanned, once whole: parsed, or null while more must come.
  function takeValue(bound, tooLarge) {
    if (!scan) scan = newScan(at);
    scanValue(text, scan, ended);
    if (scan.end < 0) {
      if (scan.at - scan.start > bound) throw tooLarge();
      if (ended) throw notJson();
      return null;
    }
    if (scan.end - scan.start > bound) throw tooLarge();
    const value = JSON.parse(text.slice(scan.start, scan.end));
    at = scan.end;
    scan = null;
    return { value };
  }

  // The next character after blanks, or null while more must come.
  function next() {
    const found = nonBlank(text, at);
    if (found < 0) {
      at = text.length;
      if (ended && state !== 'done') throw notJson();
      return null;
    }
    at = found;
    return text[found];
  }

  function closeList() {
    at++;
    state = top === 'array' ? 'done' : 'after-member';
  }

  // One step of the walk; false when more text must come first.
  function step() {
    if (state === 'scalar') {
      const got = takeValue(BACKUP_VALUE_LIMIT, () => valueTooLarge(null));
      if (!got) return false;
      kept.value = got.value;
      state = 'done';
      return true;
    }
    if (state === 'value' && scan === null) {
      const c = next();
      if (c === null) return false;
      if (key === 'products' && c === '[') {
        at++;
        entries = [];
        kept.products = entries;
        firstInList = true;
        state = 'element';
        return true;
      }
    }
    if (state === 'value') {
      const got = takeValue(BACKUP_VALUE_LIMIT, () => valueTooLarge(key));
      if (!got) return false;
      if (KEPT_KEYS.has(key)) kept[key] = got.value;
      state = 'after-member';
      return true;
    }
    if (state === 'member' && scan !== null) {
      const got = takeValue(BACKUP_VALUE_LIMIT, () => valueTooLarge(null));
      if (!got) return false;
      if (typeof got.value !== 'string') throw notJson();
      key = got.value;
      state = 'colon';
      return true;
    }
    if (state === 'element' && scan !== null) return takeEntry();
    const c = next();
    if (c === null) return false;
    return punctuation(c);
  }

  function takeEntry() {
    const got = takeValue(BACKUP_RECORD_LIMIT, () => recordTooLarge(entries.length + 1));
    if (!got) return false;
    entries.push(got.value);
    state = 'after-element';
    return true;
  }

  // A step at a character outside any value.
  function punctuation(c) {
    switch (state) {
      case 'start':
        if (c === '[') {
          top = 'array';
          entries = [];
          kept.value = entries;
          firstInList = true;
          state = 'element';
          at++;
        } else if (c === '{') {
          top = 'object';
          firstInList = true;
          state = 'member';
          at++;
        } else state = 'scalar';
        return true;
      case 'member':
        if (c === '}' && firstInList) {
          at++;
          state = 'done';
          return true;
        }
        if (c !== '"') throw notJson();
        firstInList = false;
        scan = newScan(at);
        return true;
      case 'colon':
        if (c !== ':') throw notJson();
        at++;
        state = 'value';
        return true;
      case 'after-member':
        if (c === '}') state = 'done';
        else if (c === ',') state = 'member';
        else throw notJson();
        at++;
        return true;
      case 'element':
        if (c === ']' && firstInList) {
          closeList();
          return true;
        }
        firstInList = false;
        scan = newScan(at);
        return takeEntry();
      case 'after-element':
        if (c === ']') closeList();
        else if (c === ',') {
          at++;
          state = 'element';
        } else throw notJson();
        return true;
      default: // done: only blanks may follow
        throw notJson();
    }
  }

  // Runs the walk as far as the text goes, then keeps only what is still
  // needed: the value being scanned, from its start.
  function run() {
    while (step());
    const keepFrom = scan ? scan.start : at;
    if (keepFrom > 0) {
      text = text.slice(keepFrom);
      if (scan) {
        scan.at -= keepFrom;
        scan.start = 0;
      }
      at -= keepFrom;
    }
  }

  return {
    push(more) {
      text = text ? text + more : more;
      run();
    },
    end() {
      ended = true;
      run();
      if (state !== 'done') throw notJson();
      return top === 'object' ? kept : kept.value;
    },
  };
}
