// An Office Open XML workbook (.xlsx, .xlsm) down to rows: every sheet in
// workbook order, with shared and inline strings, the values formulas
// left, dates told apart by their number formats, hyperlinks of any cell
// and merged ranges.

import { scanXml, readAttributes } from './xml-scan.js';
import { zipParts } from './zip-parts.js';
import { SheetGrid } from './sheet-grid.js';
import { dateCell, formulaCell, serialToDateText } from './sheet-cell.js';

const REL_OFFICE_DOCUMENT = /\/officeDocument$/;

// Collects the elements of the given local names with their attributes.
function elementsOf(text, names) {
  const found = [];
  if (!text) return found;
  scanXml(text, {
    wantText: false,
    open(name, raw) {
      if (names.includes(name)) found.push({ name, attributes: readAttributes(raw) });
    },
    close() {},
  });
  return found;
}

function folderOf(path) {
  return path.slice(0, path.lastIndexOf('/') + 1);
}

// A relationship target as a path in the package.
function resolveTarget(fromFolder, target) {
  const joined = target.startsWith('/') ? target.slice(1) : fromFolder + target;
  const parts = [];
  for (const segment of joined.split('/')) {
    if (segment === '..') parts.pop();
    else if (segment !== '.' && segment !== '') parts.push(segment);
  }
  return parts.join('/');
}

function relsPathOf(partPath) {
  return folderOf(partPath) + '_rels/' + partPath.slice(folderOf(partPath).length) + '.rels';
}

// Id -> { target, type, external } of a part's relationships; of several
// with one Id the last wins.
async function readRelationships(parts, partPath) {
  const rels = new Map();
  for (const { attributes: a } of elementsOf(await parts.text(relsPathOf(partPath)), ['Relationship'])) {
    if (!a.Id || a.Target == null) continue;
    rels.set(a.Id, { target: a.Target, type: a.Type || '', external: a.TargetMode === 'External' });
  }
  return rels;
}

async function partPath(parts, fromPart, rel) {
  const path = resolveTarget(folderOf(fromPart), rel.target);
  if (parts.has(path)) return path;
  try {
    const decoded = decodeURIComponent(path);
    if (parts.has(decoded)) return decoded;
  } catch (e) {
    // not percent-encoded after all
  }
  return path;
}

function readSharedStrings(text) {
  const strings = [];
  if (!text) return strings;
  let current = null;
  const handler = {
    wantText: false,
    open(name, raw, selfClosing) {
      if (name === 'si') {
        current = '';
        if (selfClosing) {
          strings.push('');
          current = null;
        }
      } else if (name === 't' && current !== null && !selfClosing) {
        handler.wantText = true;
      }
    },
    close(name) {
      if (name === 't') handler.wantText = false;
      else if (name === 'si' && current !== null) {
        strings.push(current);
        current = null;
      }
    },
    text(piece) {
      current += piece;
    },
  };
  scanXml(text, handler);
  return strings;
}

// Number formats Excel shows as dates or times without a code of their own.
const BUILTIN_DATE_FORMATS = new Set([14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
  45, 46, 47, 50, 51, 52, 53, 54, 55, 56, 57, 58, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81]);

export function isDateFormat(code) {
  const section = code.replace(/"[^"]*"/g, '').replace(/\\./g, '').replace(/\[[^\]]*\]/g, '')
    .replace(/[_*]./g, '').split(';')[0];
  return /[dmyhse]/i.test(section.replace(/general/gi, '').replace(/e[+-]/gi, ''));
}

// The indexes of the cell formats that show a date.
function readDateStyles(text) {
  const dateStyles = new Set();
  if (!text) return dateStyles;
  const custom = new Map();
  let inCellXfs = false;
  let xfIndex = 0;
  scanXml(text, {
    wantText: false,
    open(name, raw, selfClosing) {
      if (name === 'numFmt') {
        const a = readAttributes(raw);
        custom.set(Number(a.numFmtId), a.formatCode || '');
      } else if (name === 'cellXfs') {
        inCellXfs = !selfClosing;
      } else if (name === 'xf' && inCellXfs) {
        const id = Number(readAttributes(raw).numFmtId || 0);
        if (custom.has(id) ? isDateFormat(custom.get(id)) : BUILTIN_DATE_FORMATS.has(id)) dateStyles.add(xfIndex);
        xfIndex++;
      }
    },
    close(name) {
      if (name === 'cellXfs') inCellXfs = false;
    },
  });
  return dateStyles;
}

// Column letters of a cell reference to a column index from 0; -1 when the
// reference has no letters. Past XFD the grid refuses the file.
function columnOf(ref) {
  let col = 0;
  let i = 0;
  for (; i < ref.length; i++) {
    const code = ref.charCodeAt(i);
    if (code === 36 /* $ */) continue;
    const c = code | 32;
    if (c < 97 || c > 122) break;
    col = col * 26 + (c - 96);
    if (col > 1e7) return 1e7;
  }
  return col - 1;
}

function rowOf(ref) {
  const m = /(\d+)$/.exec(ref);
  return m ? Number(m[1]) : 0;
}

// One worksheet part into a grid.
function readWorksheet(text, name, { strings, dateStyles, date1904, limits }) {
  const grid = new SheetGrid(name, limits);
  const hyperlinks = [];
  const merges = [];
  if (!text) return { grid, hyperlinks, merges };
  let inData = false;
  let lastRow = 0;
  let lastCol = -1;
  let cell = null;
  let capture = null;
  let buffer = '';

  const valueOf = (c) => {
    const v = c.v;
    switch (c.t) {
      case 's': {
        const i = v === null || v.trim() === '' ? NaN : Number(v);
        return strings[i] ?? '';
      }
      case 'inlineStr':
        return c.is ?? v ?? '';
      case 'str':
        return v === null ? (c.f !== null ? formulaCell(c.f) : '') : v;
      case 'b':
        return v === null ? (c.f !== null ? formulaCell(c.f) : '') : (v.trim() === '1' ? 'TRUE' : 'FALSE');
      case 'e':
        return v ?? '';
      case 'd':
        return v ? dateCell(v.replace('T', ' ').slice(0, v.includes('T00:00') ? 10 : 16)) : '';
      default: {
        if (v === null || v.trim() === '') return c.f !== null ? formulaCell(c.f) : '';
        const n = Number(v);
        if (!Number.isFinite(n)) return v;
        return dateStyles.has(c.s) ? dateCell(serialToDateText(n, date1904)) : n;
      }
    }
  };
  // An element left open still gives what it holds so far.
  const endCapture = () => {
    if (!capture) return;
    if (cell) {
      if (capture === 'v') cell.v = (cell.v ?? '') + buffer;
      else if (capture === 'f') cell.f += buffer;
      else cell.is += buffer;
    }
    capture = null;
    handler.wantText = false;
  };
  const endCell = () => {
    endCapture();
    if (!cell) return;
    const c = cell;
    cell = null;
    grid.put(c.col, valueOf(c));
  };
  const endRow = () => {
    endCell();
    grid.endRow();
  };

  const handler = {
    wantText: false,
    open(tag, raw, selfClosing) {
      switch (tag) {
        case 'sheetData':
          inData = !selfClosing;
          return;
        case 'row': {
          if (!inData) return;
          endRow();
          const r = Number(readAttributes(raw).r);
          lastRow = Number.isInteger(r) && r > 0 ? r : lastRow + 1;
          lastCol = -1;
          grid.beginRow(lastRow);
          if (selfClosing) endRow();
          return;
        }
        case 'c': {
          if (!inData) return;
          endCell();
          if (!grid.row) {
            lastRow++;
            lastCol = -1;
            grid.beginRow(lastRow);
          }
          const a = readAttributes(raw);
          const col = a.r ? columnOf(a.r) : -1;
          lastCol = col >= 0 ? col : lastCol + 1;
          grid.checkColumn(lastCol);
          cell = { col: lastCol, t: a.t || 'n', s: Number(a.s || 0), v: null, f: null, is: null };
          if (selfClosing) endCell();
          return;
        }
        case 'v':
          if (!cell) return;
          if (selfClosing) cell.v = cell.v ?? '';
          else startCapture('v');
          return;
        case 'f':
          if (!cell) return;
          cell.f = cell.f ?? '';
          if (!selfClosing) startCapture('f');
          return;
        case 'is':
          if (cell) cell.is = cell.is ?? '';
          return;
        case 't':
          if (cell && cell.is !== null && !selfClosing) startCapture('t');
          return;
        case 'hyperlink':
          hyperlinks.push(readAttributes(raw));
          return;
        case 'mergeCell':
          merges.push(readAttributes(raw).ref || '');
          return;
        default:
      }
    },
    close(tag) {
      if (tag === capture) {
        endCapture();
      } else if (tag === 'c') {
        endCell();
      } else if (tag === 'row') {
        endRow();
      } else if (tag === 'sheetData') {
        endRow();
        inData = false;
      }
    },
    text(piece) {
      buffer += piece;
    },
  };
  function startCapture(tag) {
    endCapture();
    capture = tag;
    buffer = '';
    handler.wantText = true;
  }
  scanXml(text, handler);
  endRow();
  grid.finish();
  return { grid, hyperlinks, merges };
}

function rangeOf(ref) {
  const [first, last = first] = ref.split(':');
  const c1 = columnOf(first);
  const c2 = columnOf(last);
  const r1 = rowOf(first);
  const r2 = rowOf(last);
  if (c1 < 0 || c2 < 0 || !r1 || !r2) return null;
  return { r1: Math.min(r1, r2), r2: Math.max(r1, r2), c1: Math.min(c1, c2), c2: Math.max(c1, c2) };
}

// { kind: 'xlsx', sheets: [{ name, hidden, rows, rowNumbers, links, merges, cuts }] }
export async function readXlsx(zip, limits) {
  const parts = zipParts(zip, limits);
  const rootRels = await readRelationships(parts, '');
  const main = [...rootRels.values()].find((r) => REL_OFFICE_DOCUMENT.test(r.type));
  let workbookPath = main ? resolveTarget('', main.target) : 'xl/workbook.xml';
  if (!parts.has(workbookPath)) workbookPath = 'xl/workbook.xml';
  const workbook = elementsOf(await parts.text(workbookPath), ['sheet', 'workbookPr']);
  const rels = await readRelationships(parts, workbookPath);
  const relOfType = (suffix) => [...rels.values()].find((r) => r.type.endsWith(suffix) && !r.external);
  const stringsRel = relOfType('/sharedStrings');
  const stringsPath = stringsRel ? await partPath(parts, workbookPath, stringsRel) : folderOf(workbookPath) + 'sharedStrings.xml';
  const stylesRel = relOfType('/styles');
  const stylesPath = stylesRel ? await partPath(parts, workbookPath, stylesRel) : folderOf(workbookPath) + 'styles.xml';
  const properties = workbook.find((e) => e.name === 'workbookPr');
  const context = {
    strings: readSharedStrings(await parts.text(stringsPath)),
    dateStyles: readDateStyles(await parts.text(stylesPath)),
    date1904: !!properties && /^(1|true)$/i.test(properties.attributes.date1904 || ''),
    limits,
  };

  const sheets = [];
  for (const { attributes: a } of workbook.filter((e) => e.name === 'sheet')) {
    const rel = rels.get(a.id);
    const path = rel ? await partPath(parts, workbookPath, rel) : null;
    const text = path ? await parts.text(path) : null;
    const { grid, hyperlinks, merges } = readWorksheet(text, a.name || '', context);
    if (hyperlinks.length) {
      const sheetRels = await readRelationships(parts, path);
      for (const link of hyperlinks) {
        const target = link.id && sheetRels.get(link.id);
        const range = rangeOf(link.ref || '');
        if (!target || !range) continue;
        grid.linkRange(range.r1, range.r2, range.c1, range.c2, target.target);
      }
    }
    for (const ref of merges) {
      const range = rangeOf(ref);
      if (range) grid.merge(range.r1, range.c1, range.c2);
    }
    const sheet = grid.finish();
    sheet.hidden = a.state === 'hidden' || a.state === 'veryHidden';
    sheets.push(sheet);
  }
  return { kind: 'xlsx', sheets };
}

