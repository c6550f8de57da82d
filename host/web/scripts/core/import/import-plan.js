// What an import would do, worked out without writing anything: for each
// data row the product it creates or updates (import-match.js), the
// counts, and every problem of a row in plain Persian. The products given
// are never changed; changed ones are copies. The cells are read one column
// at a time (import-readings.js); a plan made again with a cache of those
// readings reads only the columns it has not read before, and matches the
// rows to the records again only when the name or SKU column changed.

import { cellText } from '../sheets/sheet-cell.js';
import { foldText } from '../text/text-fold.js';
import { toRial } from '../text/amount-text.js';
import { fieldColumns } from './import-columns.js';
import { comparableLink } from '../text/link-text.js';
import { toPersianDigits, persianNumber } from '../text/persian-digits.js';
import { NO_CATEGORY, AVAILABLE, UNAVAILABLE, CALL_FOR_PRICE, PRICE_FIELDS, PRICE_LABELS, stockOf } from '../product/product.js';
import { indexProducts, matchRows, HEADING_ROW, SKIPPED_ROW } from './import-match.js';
import { newRecord, cutRecord, boundProblemText, fieldLimit } from '../product/product-record.js';
import {
  readingsCache, cachedReading, sheetReadings, namesNoCategory, EXAMPLE_SKU,
  SKU_DATE, SKU_FORMULA, STATUS_READ, STATUS_FORMULA, STATUS_UNKNOWN,
} from './import-readings.js';

export { indexProducts, readingsCache, EXAMPLE_SKU };

// What a row's problems call each price: the sale price is plain "قیمت".
const PRICE_NAMES = { ...PRICE_LABELS, price: 'قیمت' };

function fieldText(v) {
  return v == null ? '' : String(v).trim();
}

function priceValue(v) {
  if (v == null || v === '') return 0;
  return Number(v);
}

// A cell quoted in a message: as the sheet shows it, kept short.
function quote(cell) {
  let text = typeof cell === 'number' ? String(cell) : cellText(cell);
  if (text.length > 40) text = text.slice(0, 40) + '…';
  return '«' + text + '»';
}

function recordChanged(before, after) {
  const keys = Object.keys(after);
  if (keys.length !== Object.keys(before).length) return true;
  return keys.some((k) => !(k in before) || !Object.is(before[k], after[k]));
}

// Rows that only head a group: one value, spread over merged cells, or in
// our own workbook a label alone in the first column.
function headingRows(sheet, own) {
  const merged = new Map();
  for (const m of sheet.merges || []) merged.set(m.row, m.from);
  return (i) => {
    const row = sheet.rows[i];
    if (own && row.length === 1) return true;
    if (!merged.has(i)) return false;
    const keys = Object.keys(row);
    return keys.length === 1 && Number(keys[0]) === merged.get(i);
  };
}

// The cells cut at a cell's length, by row; only those of the columns the
// mapping reads are the import's problems.
function cutsByRow(sheet, cols) {
  const mapped = new Set(Object.values(cols).filter((c) => c >= 0));
  const cutCols = new Map();
  for (const cut of sheet.cuts || []) {
    if (!mapped.has(cut.col)) continue;
    if (!cutCols.has(cut.row)) cutCols.set(cut.row, []);
    cutCols.get(cut.row).push(cut);
  }
  return cutCols;
}

// The rows' records for this mapping: made once per name column, SKU
// column, first row and layout, and per product list.
function matchesOf(cache, sheet, mapping, cols, known, isHeading, names, skus) {
  const key = ['match', cols.name, cols.sku, mapping.firstDataRow, mapping.layout === 'own'].join(':');
  const byIndex = cachedReading(cache, sheet, key, () => new WeakMap());
  let at = byIndex.get(known);
  if (at === undefined) {
    at = matchRows({ rows: sheet.rows, from: mapping.firstDataRow, isHeading, names, skus, index: known, bySkuOnly: cols.name < 0 && cols.sku >= 0 });
    byIndex.set(known, at);
  }
  return at;
}

// One plan's state: the readings of the columns the mapping reads, the
// rows' records, the working list, what the plan has found so far, and
// the row being planned. The steps of a row are plain functions of it, so
// planning a row makes no closures.
function startPlan({ sheet, mapping, products, index, readings = readingsCache() }) {
  const known = index && index.products === products ? index : indexProducts(products);
  const cols = fieldColumns(mapping);
  const own = mapping.layout === 'own';
  const columnInfo = new Map(mapping.columns.map((c) => [c.col, c]));
  const read = sheetReadings(readings, sheet);
  const isHeading = headingRows(sheet, own);
  const names = read.names(cols.name);
  const skus = read.skus(cols.sku);
  const prices = [];
  for (const field of PRICE_FIELDS) {
    const col = cols[field];
    if (col >= 0) prices.push({ field, col, unit: columnInfo.get(col).unit, amounts: read.amounts(col) });
  }
  return {
    sheet, mapping, products, cols, columnInfo,
    noCategory: own ? '' : NO_CATEGORY,
    // A stored category's text -> whether it names no category.
    namesNoCategory: new Map(),
    names,
    skus,
    // Read as SKUs are: a date or a formula is no barcode.
    barcodes: cols.barcode >= 0 ? read.skus(cols.barcode) : null,
    descriptions: cols.description >= 0 ? read.texts(cols.description) : null,
    categories: cols.category >= 0 ? read.categories(cols.category) : null,
    prices,
    links: cols.url >= 0 ? read.links(cols.url) : null,
    statuses: cols.status >= 0 ? read.statuses(cols.status, mapping.layout === 'headerless' ? mapping.statusCodeColumn : -1) : null,
    quantities: cols.quantity >= 0 ? read.quantities(cols.quantity) : null,
    at: matchesOf(readings, sheet, mapping, cols, known, isHeading, names, skus),
    cutCols: cutsByRow(sheet, cols),
    work: products.slice(),
    // Status words the page does not know: the state the user gave each
    // (folded word -> status, or '' for "leave as it is"), and those met
    // without one, with their rows counted.
    statusWords: mapping.statusWords || {},
    unknownStatuses: new Map(),
    lastId: known.maxId,
    counts: { added: 0, updated: 0, unchanged: 0, skipped: 0 },
    rows: [],
    problems: [],
    // The row being planned.
    rowNumber: 0,
    rowProblems: null,
    rec: null,
    isNew: false,
    changed: false,
  };
}

function isNoCategory(run, text) {
  let answer = run.namesNoCategory.get(text);
  if (answer === undefined) run.namesNoCategory.set(text, (answer = namesNoCategory(text)));
  return answer;
}

function titleOf(run, col) {
  const c = run.columnInfo.get(col);
  return c && c.title ? c.title : (c ? c.letter : String(col));
}

// A row's problems or price changes when it has none: one frozen empty
// list for all of them, as most rows have none.
const NONE = Object.freeze([]);

// A problem of the row being planned, under its row number in the sheet.
function say(run, text) {
  const line = 'ردیف ' + toPersianDigits(run.rowNumber) + ': ' + text;
  if (run.rowProblems === NONE) run.rowProblems = [];
  run.rowProblems.push(line);
  run.problems.push({ rowNumber: run.rowNumber, text: line });
}

function formulaNote(run, col, tail) {
  say(run, 'فرمول ستون «' + titleOf(run, col) + '» مقدار ذخیره‌شده ندارد؛ ' + tail);
}

// What becomes of a field whose cell could not be read.
function tail(run, what) {
  return run.isNew ? 'کالای جدید بدون ' + what + ' ثبت می‌شود' : what + ' قبلی می‌ماند';
}

const NEW_IS_AVAILABLE = 'کالای جدید «' + AVAILABLE + '» ثبت می‌شود';

function statusTail(run) {
  return run.isNew ? NEW_IS_AVAILABLE : 'وضعیت قبلی می‌ماند';
}

// A text past the record's bound is cut to it, and the row says by how much.
function withinBound(run, field, value) {
  if (typeof value !== 'string') return value;
  const limit = fieldLimit(field);
  if (limit === null || value.length <= limit) return value;
  const { record, cuts } = cutRecord({ [field]: value });
  if (!cuts.length) return value;
  say(run, boundProblemText(cuts[0]) + '؛ به همین اندازه کوتاه شد');
  return record[field];
}

// Sets a field of the row's record; `same` says the record holds it
// already, which a new record is never spared.
function put(run, field, value, same) {
  value = withinBound(run, field, value);
  if (!run.isNew) {
    if (same) return;
    if (!Object.is(run.rec[field], value)) run.changed = true;
  }
  run.rec[field] = value;
}

// A row without a name, or the template's example row, is skipped; says why.
function skipRow(run, i) {
  if (run.skus.examples[i]) say(run, 'ردیف نمونه قالب است؛ این ردیف وارد نمی‌شود');
  else if (run.names.formulas[i]) formulaNote(run, run.cols.name, 'این ردیف وارد نمی‌شود');
  else if (run.cols.name < 0 && run.skus.texts[i] !== '') say(run, 'کالایی با کد ' + quote(run.sheet.rows[i][run.cols.sku]) + ' در فهرست نیست و ستون نام کالا انتخاب نشده است؛ این ردیف وارد نمی‌شود');
  else if (run.cols.name < 0) say(run, 'کد کالا خالی است و ستون نام کالا انتخاب نشده است؛ این ردیف وارد نمی‌شود');
  else say(run, 'نام کالا خالی است؛ این ردیف وارد نمی‌شود');
  run.counts.skipped++;
  run.rows.push({ rowNumber: run.rowNumber, action: 'skip', record: null, before: null, priceChanges: NONE, problems: run.rowProblems });
}

// A date or a formula is no SKU: the row was matched by its name.
function noteSku(run, i) {
  const kind = run.skus.kinds[i];
  if (kind === SKU_DATE) say(run, 'در ستون کد کالا تاریخ ' + quote(run.sheet.rows[i][run.cols.sku]) + ' آمده است؛ کد کالا خوانده نشد');
  else if (kind === SKU_FORMULA) formulaNote(run, run.cols.sku, 'کد کالا خوانده نشد');
}

// A barcode cell sets the barcode; an empty one keeps the record's.
function putBarcode(run, i) {
  const barcodes = run.barcodes;
  if (!barcodes) return;
  const kind = barcodes.kinds[i];
  if (kind === SKU_DATE) {
    say(run, 'در ستون بارکد تاریخ ' + quote(run.sheet.rows[i][run.cols.barcode]) + ' آمده است؛ ' + tail(run, 'بارکد'));
  } else if (kind === SKU_FORMULA) {
    formulaNote(run, run.cols.barcode, tail(run, 'بارکد'));
  } else if (barcodes.texts[i] !== '') {
    const barcode = barcodes.texts[i];
    put(run, 'barcode', barcode, fieldText(run.rec.barcode) === barcode);
  }
}

// The row's record at its place in the working list: a product of the list
// is copied before the row changes it; a new record is made at its first
// row.
function takeRecord(run, pos) {
  run.changed = false;
  run.isNew = pos >= run.work.length;
  if (run.isNew) {
    run.rec = newRecord({}, { id: ++run.lastId });
    run.work.push(run.rec);
  } else {
    let rec = run.work[pos];
    if (pos < run.products.length && rec === run.products[pos]) run.work[pos] = rec = { ...rec };
    run.rec = rec;
  }
}

function putTexts(run, i) {
  const { cols, rec } = run;
  const name = run.names.texts[i];
  const sku = run.skus.texts[i];
  // Without a name column the rows only ever set records that have one.
  if (cols.name >= 0) put(run, 'name', name, fieldText(rec.name) === name);
  if (sku !== '' || run.isNew) put(run, 'sku', sku, fieldText(rec.sku) === sku);
  putBarcode(run, i);

  const descriptions = run.descriptions;
  if (descriptions) {
    if (descriptions.formulas[i]) formulaNote(run, cols.description, run.isNew ? 'توضیحات خالی می‌ماند' : 'توضیحات قبلی می‌ماند');
    else {
      const description = descriptions.texts[i];
      put(run, 'description', description, fieldText(rec.description) === description);
    }
  }

  // An empty category cell keeps a product's category; the words "no
  // category" clear it.
  const categories = run.categories;
  if (categories && categories.formulas[i]) formulaNote(run, cols.category, tail(run, 'دسته‌بندی'));
  const categoryText = categories ? categories.texts[i] : '';
  if (categoryText !== '' && !categories.noCategory[i]) {
    put(run, 'category', categoryText, fieldText(rec.category) === categoryText);
  } else if (run.isNew || categoryText !== '') {
    const old = fieldText(rec.category);
    put(run, 'category', run.noCategory, old === '' || isNoCategory(run, old));
  }
}

// The row's prices into the record, in rial; a cell that is no amount is
// reported and leaves the price as it was. Returns the changed prices.
function putPrices(run, i) {
  let priceChanges = NONE;
  for (const { field, col, unit, amounts } of run.prices) {
    const read = amounts[i];
    if (read === null) continue;
    if (read.error) {
      notePriceError(run, field, col, run.sheet.rows[i][col], read.error);
      continue;
    }
    const amount = toRial(read.amount, read.unit || unit);
    const old = run.rec[field];
    const same = priceValue(old) === amount;
    if (!run.isNew && !same) {
      if (priceChanges === NONE) priceChanges = [];
      priceChanges.push({ field, from: old === undefined ? null : old, to: amount });
    }
    put(run, field, amount, same);
  }
  return priceChanges;
}

function notePriceError(run, field, col, cell, error) {
  const label = PRICE_NAMES[field];
  if (error === 'negative') say(run, label + ' ' + quote(cell) + ' منفی است و ثبت نمی‌شود؛ ' + tail(run, label));
  else if (error === 'date') say(run, 'در ستون ' + label + ' تاریخ ' + quote(cell) + ' آمده است؛ ' + tail(run, label));
  else if (error === 'formula') formulaNote(run, col, tail(run, label));
  else if (error !== 'empty') say(run, label + ' ' + quote(cell) + ' خوانده نشد؛ ' + tail(run, label));
}

// The link of a cell's hyperlink, else its text; a link naming the address
// the record holds leaves it as stored.
function putLink(run, i) {
  const links = run.links;
  if (!links) return;
  const raw = links.raws[i];
  if (raw !== '') {
    const link = links.normal[i];
    if (link === null) say(run, quote(raw) + ' نشانی لینک نیست؛ ' + tail(run, 'لینک'));
    else if (run.rec.url !== link && comparableLink(run.rec.url) !== links.comparable[i]) put(run, 'url', link, false);
  } else if (links.formulas[i]) {
    formulaNote(run, run.cols.url, tail(run, 'لینک'));
  }
}

// The row's availability from its status column, else its quantity
// column; null when neither says.
function readRowStatus(run, i) {
  const { cols, statuses, quantities } = run;
  let status = null;
  if (statuses) {
    const kind = statuses.kinds[i];
    if (kind === STATUS_READ) status = statuses.statuses[i];
    else if (kind === STATUS_FORMULA) formulaNote(run, cols.status, statusTail(run));
    else if (kind === STATUS_UNKNOWN) status = unknownStatus(run, i);
  }
  if (status === null && quantities && !quantities.blanks[i]) {
    status = quantities.statuses[i];
    if (status === null) say(run, 'موجودی ' + quote(run.sheet.rows[i][cols.quantity]) + ' خوانده نشد؛ ' + statusTail(run));
  }
  return status;
}

// A status word the reading does not know: the state the user gave it,
// else counted and said (it keeps the old state, never «موجود» in silence).
function unknownStatus(run, i) {
  const text = cellText(run.sheet.rows[i][run.cols.status]);
  const word = foldText(text);
  if (Object.hasOwn(run.statusWords, word)) return run.statusWords[word] || null;
  const seen = run.unknownStatuses.get(word);
  if (seen) seen.count++;
  else run.unknownStatuses.set(word, { word, text, count: 1 });
  say(run, 'وضعیت ' + quote(run.sheet.rows[i][run.cols.status]) + ' شناخته نشد؛ ' + statusTail(run));
  return null;
}

function statusState(status) {
  return status === AVAILABLE || status === CALL_FOR_PRICE ? status : UNAVAILABLE;
}

function putStatus(run, i) {
  let status = readRowStatus(run, i);
  if (status === null && run.isNew) status = AVAILABLE;
  // Only the state counts: a record whose status is none of the three words
  // already counts as unavailable everywhere.
  if (status !== null && (run.isNew || statusState(status) !== statusState(run.rec.status))) {
    put(run, 'status', status, false);
    put(run, 'stock', stockOf(status), false);
  }
}

function planRow(run, i, pos) {
  run.rowNumber = run.sheet.rowNumbers[i];
  run.rowProblems = NONE;
  const cuts = run.cutCols.get(i);
  if (cuts !== undefined) {
    for (const cut of cuts) say(run, 'متن ستون «' + titleOf(run, cut.col) + '» بلندتر از ' + persianNumber(cut.limit) + ' نویسه بود و کوتاه شد');
  }
  if (pos === SKIPPED_ROW) {
    skipRow(run, i);
    return;
  }
  noteSku(run, i);
  takeRecord(run, pos);
  const before = pos < run.products.length ? run.products[pos] : null;

  putTexts(run, i);
  const priceChanges = putPrices(run, i);
  putLink(run, i);
  putStatus(run, i);
  if (run.isNew) run.counts.added++;
  else if (run.changed) run.counts.updated++;
  else run.counts.unchanged++;
  run.rows.push({
    rowNumber: run.rowNumber, action: run.isNew ? 'new' : (run.changed ? 'update' : 'unchanged'), record: run.rec, before,
    priceChanges, problems: run.rowProblems,
  });
}

// How many amounts of each price column named a unit in their cell and how
// many did not (read in the column's unit), for the columns that have both.
function mixedUnits(run) {
  const mixed = [];
  for (const { field, col, unit, amounts } of run.prices) {
    const named = {};
    let withUnit = 0;
    let without = 0;
    for (let i = Math.max(0, run.mapping.firstDataRow); i < amounts.length; i++) {
      const read = amounts[i];
      if (read === null || read.error) continue;
      if (read.unit) {
        withUnit++;
        named[read.unit] = (named[read.unit] || 0) + 1;
      } else without++;
    }
    if (withUnit && without) mixed.push({ field, col, withUnit, without, named, readIn: unit });
  }
  return mixed;
}

function emptyPlan() {
  return { counts: { added: 0, updated: 0, unchanged: 0, skipped: 0 }, rows: [], problems: [], updates: [], additions: [], mixedUnits: [], unknownStatuses: [] };
}

/**
 * planImport({ sheet, mapping, products, index, readings }) -> {
 *   counts: { added, updated, unchanged, skipped },
 *   rows: [{ rowNumber, action: 'new'|'update'|'unchanged'|'skip', record, before,
 *            priceChanges: [{ field, from, to }], problems: [text] }],
 *   problems: [{ rowNumber, text }],
 *   updates: [{ index, record }], additions: [record],
 *   mixedUnits: [{ field, col, withUnit, without, named: { unit: count }, readIn }],
 *   unknownStatuses: [{ word (folded), text (as the first cell had it), count }],
 * }
 * Without a name column nothing is planned: no row can be imported.
 * mapping.statusWords (folded word -> a status, or '' to leave it) says
 * what the user chose for status words the page does not know.
 * index is indexProducts(products), and readings a readingsCache(), to
 * reuse across re-mappings of one file.
 */
export function planImport(args) {
  // Rows are matched by name, or (a WooCommerce export) by SKU alone.
  const cols = fieldColumns(args.mapping);
  if (cols.name < 0 && !(args.mapping.layout === 'woocommerce' && cols.sku >= 0)) return emptyPlan();
  const run = startPlan(args);
  const { sheet, mapping, products, work, at } = run;
  for (let i = Math.max(0, mapping.firstDataRow); i < sheet.rows.length; i++) {
    if (at[i] !== HEADING_ROW) planRow(run, i, at[i]);
  }

  const updates = [];
  for (let pos = 0; pos < products.length; pos++) {
    if (work[pos] !== products[pos] && recordChanged(products[pos], work[pos])) updates.push({ index: pos, record: work[pos] });
  }
  return {
    counts: run.counts, rows: run.rows, problems: run.problems, updates, additions: work.slice(products.length),
    mixedUnits: mixedUnits(run),
    unknownStatuses: [...run.unknownStatuses.values()],
  };
}
