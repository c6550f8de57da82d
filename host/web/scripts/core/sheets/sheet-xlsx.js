// An Office Open XML workbook (.xlsx, .xlsm) down to rows: every sheet in
// workbook order, with shared and inline strings, the values formulas
// left, dates told apart by their number formats, hyperlinks of any cell
// and merged ranges.

import { scanXml, readAttributes, attributeValues } from './xml-scan.js';
import { zipParts } from './zip-parts.js';
import { SheetGrid } from './sheet-grid.js';
import { dateCell, formulaCell, serialToDateText, timeText } from './sheet-cell.js';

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

// Built-in formats that show a time of day alone.
const BUILTIN_TIME_FORMATS = new Set([18, 19, 20, 21, 45, 46, 47]);

function formatSection(code) {
  return code.replace(/"[^"]*"/g, '').replace(/\\./g, '').replace(/\[[^\]]*\]/g, '')
    .replace(/[_*]./g, '').split(';')[0].replace(/general/gi, '').replace(/e[+-]/gi, '');
}

export function isDateFormat(code) {
  return /[dmyhse]/i.test(formatSection(code));
}

// A format of hours, minutes or seconds and no day, month or year.
function isTimeFormat(code) {
  const section = formatSection(code);
  // Minutes stand after hours or before seconds; any other m is a month.
  const months = section.replace(/am\/pm|a\/p/gi, '').replace(/(h+[^a-z]*)m+/gi, '$1').replace(/m+([^a-z]*s)/gi, '$1');
  return /[hs]/i.test(section) && !/[dy]/i.test(section) && !/m/i.test(months);
}

// The indexes of the cell formats that show a date, and of those among
// them that show a time alone.
function readDateStyles(text) {
  const dateStyles = new Set();
  dateStyles.timeOnly = new Set();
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
        if (custom.has(id) ? isTimeFormat(custom.get(id)) : BUILTIN_TIME_FORMATS.has(id)) dateStyles.timeOnly.add(xfIndex);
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

// A cell's value as the grid keeps it, from what its element held: its
// type, style, value, formula and inline text.
function cellValue(c, { strings, dateStyles, date1904 }) {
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
    case 'd': {
      if (!v) return '';
      const [day, time = ''] = v.split('T');
      const clock = time.slice(0, 8);
      return dateCell(clock === '' || /^00:00(:00)?$/.test(clock) ? day : day + ' ' + timeText(clock.length === 5 ? clock + ':00' : clock));
    }
    default: {
      if (v === null || v.trim() === '') return c.f !== null ? formulaCell(c.f) : '';
      const n = Number(v);
      if (!Number.isFinite(n)) return v;
      return dateStyles.has(c.s) ? dateCell(serialToDateText(n, date1904, dateStyles.timeOnly.has(c.s))) : n;
    }
  }
}

const ROW_ATTRIBUTES = ['r'];
// A cell's reference, type and style.
const CELL_ATTRIBUTES = ['r', 't', 's'];

// Reading one worksheet part: the row and cell open, the text being
// captured (a value, a formula or inline text), and the sheet's links and
// merged ranges. The reader is the scanner's handler itself, so that a
// cell costs its record and no closures.
class WorksheetReader {
  constructor(name, context) {
    this.context = context;
    this.grid = new SheetGrid(name, context.limits);
    this.hyperlinks = [];
    this.merges = [];
    this.inData = false;
    this.lastRow = 0;
    this.lastCol = -1;
    this.cell = null;
    this.capture = null;
    this.buffer = '';
    this.wantText = false;
  }

  startCapture(tag) {
    this.endCapture();
    this.capture = tag;
    this.buffer = '';
    this.wantText = true;
  }

  // An element left open still gives what it holds so far.
  endCapture() {
    if (!this.capture) return;
    const cell = this.cell;
    if (cell) {
      if (this.capture === 'v') cell.v = (cell.v ?? '') + this.buffer;
      else if (this.capture === 'f') cell.f += this.buffer;
      else cell.is += this.buffer;
    }
    this.capture = null;
    this.wantText = false;
  }

  endCell() {
    this.endCapture();
    if (!this.cell) return;
    const c = this.cell;
    this.cell = null;
    this.grid.put(c.col, cellValue(c, this.context));
  }

  endRow() {
    this.endCell();
    this.grid.endRow();
  }

  // A row without a number follows the one before.
  openRow(raw, selfClosing) {
    this.endRow();
    const r = Number(attributeValues(raw, ROW_ATTRIBUTES)[0]);
    this.lastRow = Number.isInteger(r) && r > 0 ? r : this.lastRow + 1;
    this.lastCol = -1;
    this.grid.beginRow(this.lastRow);
    if (selfClosing) this.endRow();
  }

  // A cell without a reference follows the one before; a cell outside any
  // row opens one.
  openCell(raw, selfClosing) {
    this.endCell();
    if (!this.grid.row) {
      this.lastRow++;
      this.lastCol = -1;
      this.grid.beginRow(this.lastRow);
    }
    const [r, t, s] = attributeValues(raw, CELL_ATTRIBUTES);
    const col = r ? columnOf(r) : -1;
    this.lastCol = col >= 0 ? col : this.lastCol + 1;
    this.grid.checkColumn(this.lastCol);
    this.cell = { col: this.lastCol, t: t || 'n', s: Number(s || 0), v: null, f: null, is: null };
    if (selfClosing) this.endCell();
  }

  open(tag, raw, selfClosing) {
    const cell = this.cell;
    switch (tag) {
      case 'sheetData':
        this.inData = !selfClosing;
        return;
      case 'row':
        if (this.inData) this.openRow(raw, selfClosing);
        return;
      case 'c':
        if (this.inData) this.openCell(raw, selfClosing);
        return;
      case 'v':
        if (!cell) return;
        if (selfClosing) cell.v = cell.v ?? '';
        else this.startCapture('v');
        return;
      case 'f':
        if (!cell) return;
        cell.f = cell.f ?? '';
        if (!selfClosing) this.startCapture('f');
        return;
      case 'is':
        if (cell) cell.is = cell.is ?? '';
        return;
      case 't':
        if (cell && cell.is !== null && !selfClosing) this.startCapture('t');
        return;
      case 'hyperlink':
        this.hyperlinks.push(readAttributes(raw));
        return;
      case 'mergeCell':
        this.merges.push(readAttributes(raw).ref || '');
        return;
      default:
    }
  }

  close(tag) {
    if (tag === this.capture) {
      this.endCapture();
    } else if (tag === 'c') {
      this.endCell();
    } else if (tag === 'row') {
      this.endRow();
    } else if (tag === 'sheetData') {
      this.endRow();
      this.inData = false;
    }
  }

  text(piece) {
    this.buffer += piece;
  }
}

// One worksheet part into a grid.
function readWorksheet(text, name, context) {
  const reader = new WorksheetReader(name, context);
  if (!text) return { grid: reader.grid, hyperlinks: reader.hyperlinks, merges: reader.merges };
  scanXml(text, reader);
  reader.endRow();
  reader.grid.finish();
  return { grid: reader.grid, hyperlinks: reader.hyperlinks, merges: reader.merges };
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

