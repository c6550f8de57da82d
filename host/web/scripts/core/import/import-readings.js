// What the cells of a sheet read as for the import, one column and one
// field at a time: names and SKUs with their folded keys, amounts,
// statuses, links. Reading a column does not depend on the products or on
// the other columns, so a column is read once for all the rows and kept in
// the cache the caller passes: planning again after the user changes one
// column reads only that column.

import { foldText } from '../text/text-fold.js';
import { cellText, isBlankCell, isDateCell, isFormulaCell } from '../sheets/sheet-cell.js';
import { readAmount, readStatus } from '../text/amount-text.js';
import { normalizeLink, comparableLink } from '../text/link-text.js';
import { NO_CATEGORY, AVAILABLE, UNAVAILABLE } from '../product/product.js';

// The SKU of the import template's example row: that row is never imported.
export const EXAMPLE_SKU = 'نمونه';
const EXAMPLE_KEY = foldText(EXAMPLE_SKU);
const NO_CATEGORY_KEY = foldText(NO_CATEGORY);

// A cache of read columns, kept by whoever plans the same sheets again
// (the preview window): sheet -> reading's key -> what it read.
export function readingsCache() {
  return new Map();
}

// The reading `key` of `sheet`, made by read(rows) on its first use.
export function cachedReading(cache, sheet, key, read) {
  let ofSheet = cache.get(sheet);
  if (ofSheet === undefined) cache.set(sheet, (ofSheet = new Map()));
  let reading = ofSheet.get(key);
  if (reading === undefined) ofSheet.set(key, (reading = read(sheet.rows)));
  return reading;
}

// A reading of texts that a sheet repeats over thousands of rows
// (categories, statuses), made once per text.
function memo(fn) {
  const seen = new Map();
  return (text) => {
    let value = seen.get(text);
    if (value === undefined) seen.set(text, (value = fn(text)));
    return value;
  };
}

// Name column: each row's name (trimmed text), its folded key and whether
// the cell is a formula without a value.
function readNames(rows, col) {
  const n = rows.length;
  const texts = new Array(n);
  const keys = new Array(n);
  const formulas = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const cell = col >= 0 ? rows[i][col] : undefined;
    const text = cellText(cell);
    texts[i] = text;
    keys[i] = text === '' ? '' : foldText(text);
    if (isFormulaCell(cell)) formulas[i] = 1;
  }
  return { texts, keys, formulas };
}

// What an SKU cell holds besides text: a date or a formula, which are no
// SKU (the row is matched by its name then).
export const SKU_TEXT = 0;
export const SKU_DATE = 1;
export const SKU_FORMULA = 2;

// SKU column: each row's SKU ('' when none could be read), its folded key,
// what the cell was, and whether it is the template's example row.
function readSkus(rows, col) {
  const n = rows.length;
  const texts = new Array(n);
  const keys = new Array(n);
  const kinds = new Uint8Array(n);
  const examples = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const cell = col >= 0 ? rows[i][col] : undefined;
    let text = '';
    if (isDateCell(cell)) kinds[i] = SKU_DATE;
    else if (isFormulaCell(cell)) kinds[i] = SKU_FORMULA;
    else text = cellText(cell);
    texts[i] = text;
    keys[i] = text === '' ? '' : foldText(text);
    if (typeof cell === 'string') examples[i] = (cell === text ? keys[i] : foldText(cell)) === EXAMPLE_KEY ? 1 : 0;
  }
  return { texts, keys, kinds, examples };
}

// A text column (the description): trimmed text, formulas marked.
function readTexts(rows, col) {
  const n = rows.length;
  const texts = new Array(n);
  const formulas = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const cell = rows[i][col];
    texts[i] = cellText(cell);
    if (isFormulaCell(cell)) formulas[i] = 1;
  }
  return { texts, formulas };
}

// Whether a text names no category: the words of NO_CATEGORY, folded.
export function namesNoCategory(text) {
  return foldText(text) === NO_CATEGORY_KEY;
}

// The category column: as a text column, and whether each text names no
// category.
function readCategories(rows, col) {
  const { texts, formulas } = readTexts(rows, col);
  const noCategory = new Uint8Array(rows.length);
  const says = memo(namesNoCategory);
  for (let i = 0; i < rows.length; i++) if (texts[i] !== '' && says(texts[i])) noCategory[i] = 1;
  return { texts, formulas, noCategory };
}

// A price column: readAmount of each cell that is not blank, null for a
// blank one (the price is left as it is).
function readAmounts(rows, col) {
  const n = rows.length;
  const amounts = new Array(n);
  for (let i = 0; i < n; i++) {
    const cell = rows[i][col];
    amounts[i] = isBlankCell(cell) ? null : readAmount(cell);
  }
  return amounts;
}

// The link column: each row's address as it came (the cell's hyperlink,
// else its text), the link made of it (null when it is none) and its form
// for comparing with a stored link; formulas marked.
function readLinks(rows, col, links) {
  const n = rows.length;
  const raws = new Array(n);
  const normal = new Array(n);
  const comparable = new Array(n);
  const formulas = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const cell = rows[i][col];
    const rowLinks = links && links.get(i);
    const target = rowLinks && rowLinks.get(col);
    const raw = target || cellText(cell);
    raws[i] = raw;
    if (raw !== '') {
      const link = normalizeLink(raw);
      normal[i] = link;
      comparable[i] = link === null ? null : comparableLink(link);
    } else {
      normal[i] = null;
      comparable[i] = null;
    }
    if (isFormulaCell(cell)) formulas[i] = 1;
  }
  return { raws, normal, comparable, formulas };
}

// What a status or quantity cell said.
export const STATUS_NONE = 0;
export const STATUS_READ = 1;
export const STATUS_FORMULA = 2;
export const STATUS_UNKNOWN = 3;

// The status column: each row's availability (null when the cell says
// none) and what the cell was. In the headerless layout an empty or formula
// status falls back on the code column (1 available, 2 not), and "2" is
// unavailable.
function readStatuses(rows, col, codeCol) {
  const n = rows.length;
  const statuses = new Array(n);
  const kinds = new Uint8Array(n);
  const read = memo((text) => readStatus(text));
  for (let i = 0; i < n; i++) {
    const cell = rows[i][col];
    const text = cellText(cell);
    let status = null;
    let kind = STATUS_NONE;
    if (codeCol >= 0 && (text === '' || text.startsWith('=') || isFormulaCell(cell))) {
      const code = Number(cellText(rows[i][codeCol]));
      if (code === 2) status = UNAVAILABLE;
      else if (code === 1) status = AVAILABLE;
      if (status !== null) kind = STATUS_READ;
    } else if (codeCol >= 0 && text === '2') {
      status = UNAVAILABLE;
      kind = STATUS_READ;
    } else if (isFormulaCell(cell)) {
      kind = STATUS_FORMULA;
    } else if (text !== '') {
      status = typeof cell === 'string' ? read(cell) : readStatus(cell);
      kind = status === null ? STATUS_UNKNOWN : STATUS_READ;
    }
    statuses[i] = status;
    kinds[i] = kind;
  }
  return { statuses, kinds };
}

// The quantity column: availability from a count (null when blank or
// unreadable) and whether the cell was blank.
function readQuantities(rows, col) {
  const n = rows.length;
  const statuses = new Array(n);
  const blanks = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const cell = rows[i][col];
    if (isBlankCell(cell)) {
      blanks[i] = 1;
      statuses[i] = null;
    } else {
      statuses[i] = readStatus(cell, { quantityColumn: true });
    }
  }
  return { statuses, blanks };
}

// The readings of one sheet, each made at its first use and kept in
// `cache`. A column that feeds no field (col -1) reads as empty.
export function sheetReadings(cache, sheet) {
  const get = (key, read) => cachedReading(cache, sheet, key, read);
  return {
    names: (col) => get('name:' + col, (rows) => readNames(rows, col)),
    skus: (col) => get('sku:' + col, (rows) => readSkus(rows, col)),
    texts: (col) => get('text:' + col, (rows) => readTexts(rows, col)),
    categories: (col) => get('category:' + col, (rows) => readCategories(rows, col)),
    amounts: (col) => get('amount:' + col, (rows) => readAmounts(rows, col)),
    links: (col) => get('link:' + col, (rows) => readLinks(rows, col, sheet.links)),
    statuses: (col, codeCol) => get('status:' + col + ':' + codeCol, (rows) => readStatuses(rows, col, codeCol)),
    quantities: (col) => get('quantity:' + col, (rows) => readQuantities(rows, col)),
  };
}
