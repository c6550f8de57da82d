// What an import would do, worked out without writing anything: for each
// data row the product it creates or updates (matched by SKU, then name,
// under the folding rule), the counts, and every problem of a row in plain
// Persian. The products given are never changed; changed ones are copies.

import { foldText } from './text-fold.js';
import { cellText, isBlankCell, isDateCell, isFormulaCell } from './sheet-cell.js';
import { readAmount, readStatus, toRial, AVAILABLE, UNAVAILABLE } from './amount-text.js';
import { fieldColumns, PRICE_FIELDS } from './import-columns.js';
import { normalizeLink, sameLink } from './link-text.js';
import { toPersianDigits, persianNumber } from './persian-digits.js';
import { NO_CATEGORY } from './product.js';

// The SKU of the import template's example row: that row is never imported.
export const EXAMPLE_SKU = 'نمونه';
const EXAMPLE_KEY = foldText(EXAMPLE_SKU);

const PRICE_NAMES = {
  price: 'قیمت',
  discountPrice: 'قیمت تخفیف‌دار',
  purchasePrice: 'قیمت خرید',
  wholesalePrice: 'قیمت همکاری',
  consumerPrice: 'قیمت مصرف‌کننده',
};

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

// Folded SKUs and names of the products and their look-ups, made once per
// file: re-mapping the columns plans again without folding the list again.
export function indexProducts(products) {
  let maxId = 0;
  const skuKeys = new Array(products.length);
  const nameKeys = new Array(products.length);
  products.forEach((p, i) => {
    skuKeys[i] = foldText(p.sku);
    nameKeys[i] = foldText(p.name);
    const id = Number(p.id);
    if (Number.isFinite(id) && id > maxId) maxId = id;
  });
  return { products, skuKeys, nameKeys, maxId, bySku: positionsOf(skuKeys), byName: positionsOf(nameKeys) };
}

// Key -> ascending positions of the records that carry it: a number for
// one, an array for several.
function positionsOf(keys) {
  const map = new Map();
  keys.forEach((key, pos) => {
    const at = map.get(key);
    if (at === undefined) map.set(key, pos);
    else if (typeof at === 'number') map.set(key, [at, pos]);
    else at.push(pos);
  });
  return map;
}

// The look-up a plan works with: the shared one of indexProducts, and over
// it the keys this plan moved, so a row finds the first match in list
// order, products added by earlier rows included.
function keyIndex(base) {
  const changed = new Map();
  const positions = (key) => {
    if (changed.has(key)) return changed.get(key);
    const at = base.get(key);
    return at === undefined ? [] : (typeof at === 'number' ? [at] : at);
  };
  const insert = (key, pos) => {
    const list = positions(key).slice();
    let lo = 0;
    let hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (list[mid] < pos) lo = mid + 1;
      else hi = mid;
    }
    list.splice(lo, 0, pos);
    changed.set(key, list);
  };
  return {
    first(key) {
      const list = changed.get(key);
      if (list !== undefined) return list.length ? list[0] : -1;
      const at = base.get(key);
      return at === undefined ? -1 : (typeof at === 'number' ? at : at[0]);
    },
    add: insert,
    move(oldKey, newKey, pos) {
      if (oldKey === newKey) return;
      changed.set(oldKey, positions(oldKey).filter((p) => p !== pos));
      insert(newKey, pos);
    },
  };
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

/**
 * planImport({ sheet, mapping, products, index }) -> {
 *   counts: { added, updated, unchanged, skipped },
 *   rows: [{ rowNumber, action: 'new'|'update'|'unchanged'|'skip', record, before,
 *            priceChanges: [{ field, from, to }], problems: [text] }],
 *   problems: [{ rowNumber, text }],
 *   updates: [{ index, record }], additions: [record],
 * }
 * index is indexProducts(products), to reuse across re-mappings.
 */
export function planImport({ sheet, mapping, products, index }) {
  const known = index && index.products === products ? index : indexProducts(products);
  const cols = fieldColumns(mapping);
  const columnInfo = new Map(mapping.columns.map((c) => [c.col, c]));
  const own = mapping.layout === 'own';
  const headerless = mapping.layout === 'headerless';
  const noCategory = own ? '' : NO_CATEGORY;
  const noCategoryKey = foldText(NO_CATEGORY);
  const namesNoCategory = new Map();
  const isNoCategory = (text) => {
    let answer = namesNoCategory.get(text);
    if (answer === undefined) namesNoCategory.set(text, (answer = foldText(text) === noCategoryKey));
    return answer;
  };
  const statuses = new Map();
  const statusOf = (cell) => {
    if (typeof cell !== 'string') return readStatus(cell);
    let status = statuses.get(cell);
    if (status === undefined) statuses.set(cell, (status = readStatus(cell)));
    return status;
  };
  const isHeading = headingRows(sheet, own);
  const mapped = new Set(Object.values(cols).filter((c) => c >= 0));
  const cutCols = new Map();
  for (const cut of sheet.cuts || []) {
    if (!mapped.has(cut.col)) continue;
    if (!cutCols.has(cut.row)) cutCols.set(cut.row, []);
    cutCols.get(cut.row).push(cut);
  }

  const work = products.slice();
  const skuIndex = keyIndex(known.bySku);
  const nameIndex = keyIndex(known.byName);
  const skuKeys = known.skuKeys.slice();
  const nameKeys = known.nameKeys.slice();
  let lastId = known.maxId;
  const counts = { added: 0, updated: 0, unchanged: 0, skipped: 0 };
  const rows = [];
  const problems = [];
  const titleOf = (col) => {
    const c = columnInfo.get(col);
    return c && c.title ? c.title : (c ? c.letter : String(col));
  };

  for (let i = mapping.firstDataRow; i < sheet.rows.length; i++) {
    if (isHeading(i)) continue;
    const row = sheet.rows[i];
    const rowNumber = sheet.rowNumbers[i];
    const rowProblems = [];
    const say = (text) => {
      const line = 'ردیف ' + toPersianDigits(rowNumber) + ': ' + text;
      rowProblems.push(line);
      problems.push({ rowNumber, text: line });
    };
    const formulaNote = (col, tail) => say('فرمول ستون «' + titleOf(col) + '» مقدار ذخیره‌شده ندارد؛ ' + tail);
    for (const cut of cutCols.get(i) || []) {
      say('متن ستون «' + titleOf(cut.col) + '» بلندتر از ' + persianNumber(cut.limit) + ' نویسه بود و کوتاه شد');
    }

    const nameCell = cols.name >= 0 ? row[cols.name] : undefined;
    const name = cellText(nameCell);
    const isExample = cols.sku >= 0 && typeof row[cols.sku] === 'string' && foldText(row[cols.sku]) === EXAMPLE_KEY;
    if (name === '' || isExample) {
      if (isExample) say('ردیف نمونه قالب است؛ این ردیف وارد نمی‌شود');
      else if (isFormulaCell(nameCell)) formulaNote(cols.name, 'این ردیف وارد نمی‌شود');
      else say('نام کالا خالی است؛ این ردیف وارد نمی‌شود');
      counts.skipped++;
      rows.push({ rowNumber, action: 'skip', record: null, before: null, priceChanges: [], problems: rowProblems });
      continue;
    }
    const skuCell = cols.sku >= 0 ? row[cols.sku] : undefined;
    let sku = '';
    if (isDateCell(skuCell)) say('در ستون کد کالا تاریخ ' + quote(skuCell) + ' آمده است؛ کد کالا خوانده نشد');
    else if (isFormulaCell(skuCell)) formulaNote(cols.sku, 'کد کالا خوانده نشد');
    else sku = cellText(skuCell);

    const skuKey = sku !== '' ? foldText(sku) : '';
    const nameKey = foldText(name);
    let pos = sku !== '' ? skuIndex.first(skuKey) : -1;
    if (pos < 0) pos = nameIndex.first(nameKey);
    const isNew = pos < 0;
    let rec;
    if (isNew) {
      pos = work.length;
      rec = { id: ++lastId, imageName: '', imageData: '' };
      work.push(rec);
      skuKeys.push('');
      nameKeys.push('');
    } else {
      rec = work[pos];
      if (pos < products.length && rec === products[pos]) work[pos] = rec = { ...rec };
    }
    const before = pos < products.length ? products[pos] : null;
    let changed = false;
    const put = (field, value, same) => {
      if (!isNew && same) return;
      if (!isNew && !Object.is(rec[field], value)) changed = true;
      rec[field] = value;
    };
    const tail = (what) => (isNew ? 'کالای جدید بدون ' + what + ' ثبت می‌شود' : what + ' قبلی می‌ماند');

    put('name', name, fieldText(rec.name) === name);
    if (sku !== '' || isNew) put('sku', sku, fieldText(rec.sku) === sku);

    if (cols.description >= 0) {
      const cell = row[cols.description];
      if (isFormulaCell(cell)) formulaNote(cols.description, isNew ? 'توضیحات خالی می‌ماند' : 'توضیحات قبلی می‌ماند');
      else {
        const description = cellText(cell);
        put('description', description, fieldText(rec.description) === description);
      }
    }

    const categoryCell = cols.category >= 0 ? row[cols.category] : undefined;
    if (isFormulaCell(categoryCell)) formulaNote(cols.category, isNew ? 'کالای جدید بدون دسته‌بندی ثبت می‌شود' : 'دسته‌بندی قبلی می‌ماند');
    const categoryText = cellText(categoryCell);
    const hasNone = (v) => fieldText(v) === '' || isNoCategory(fieldText(v));
    if (categoryText !== '' && !isNoCategory(categoryText)) {
      put('category', categoryText, fieldText(rec.category) === categoryText);
    } else if (isNew || categoryText !== '') {
      put('category', noCategory, hasNone(rec.category));
    }

    const priceChanges = [];
    for (const field of PRICE_FIELDS) {
      const col = cols[field];
      if (col < 0 || isBlankCell(row[col])) continue;
      const cell = row[col];
      const label = PRICE_NAMES[field];
      const read = readAmount(cell);
      if (read.error) {
        if (read.error === 'negative') say(label + ' ' + quote(cell) + ' منفی است و ثبت نمی‌شود؛ ' + tail(label));
        else if (read.error === 'date') say('در ستون ' + label + ' تاریخ ' + quote(cell) + ' آمده است؛ ' + tail(label));
        else if (read.error === 'formula') formulaNote(col, tail(label));
        else if (read.error !== 'empty') say(label + ' ' + quote(cell) + ' خوانده نشد؛ ' + tail(label));
        continue;
      }
      const amount = toRial(read.amount, read.unit || columnInfo.get(col).unit);
      const old = rec[field];
      const same = priceValue(old) === amount;
      if (!isNew && !same) priceChanges.push({ field, from: old === undefined ? null : old, to: amount });
      put(field, amount, same);
    }

    if (cols.url >= 0) {
      const cell = row[cols.url];
      const rowLinks = sheet.links && sheet.links.get(i);
      const target = rowLinks && rowLinks.get(cols.url);
      const raw = target || cellText(cell);
      if (raw !== '') {
        const link = normalizeLink(raw);
        if (link === null) say(quote(raw) + ' نشانی لینک نیست؛ ' + tail('لینک'));
        else if (!sameLink(rec.url, link)) put('url', link, false);
      } else if (isFormulaCell(cell)) {
        formulaNote(cols.url, tail('لینک'));
      }
    }

    let status = null;
    if (cols.status >= 0) {
      const cell = row[cols.status];
      const text = cellText(cell);
      if (headerless && (text === '' || text.startsWith('=') || isFormulaCell(cell))) {
        // The old layout's status code in column B: 1 available, 2 not.
        const code = Number(cellText(row[mapping.statusCodeColumn]));
        if (code === 2) status = UNAVAILABLE;
        else if (code === 1) status = AVAILABLE;
      } else if (headerless && text === '2') {
        status = UNAVAILABLE;
      } else if (isFormulaCell(cell)) {
        formulaNote(cols.status, isNew ? 'کالای جدید «موجود» ثبت می‌شود' : 'وضعیت قبلی می‌ماند');
      } else if (text !== '') {
        status = statusOf(cell);
        if (status === null) say('وضعیت ' + quote(cell) + ' شناخته نشد؛ ' + (isNew ? 'کالای جدید «موجود» ثبت می‌شود' : 'وضعیت قبلی می‌ماند'));
      }
    }
    if (status === null && cols.quantity >= 0 && !isBlankCell(row[cols.quantity])) {
      const cell = row[cols.quantity];
      status = readStatus(cell, { quantityColumn: true });
      if (status === null) say('موجودی ' + quote(cell) + ' خوانده نشد؛ ' + (isNew ? 'کالای جدید «موجود» ثبت می‌شود' : 'وضعیت قبلی می‌ماند'));
    }
    if (status === null && isNew) status = AVAILABLE;
    // Only availability counts: a record whose status is neither word
    // already counts as unavailable everywhere.
    if (status !== null && (isNew || (status === AVAILABLE) !== (rec.status === AVAILABLE))) {
      put('status', status, false);
      put('stock', status === AVAILABLE ? 1 : 0, false);
    }

    // The row's name and SKU are the record's now (or equal to them but for
    // blanks around, which folding drops).
    const newSku = sku !== '' ? skuKey : skuKeys[pos];
    const newName = nameKey;
    if (isNew) {
      skuIndex.add(newSku, pos);
      nameIndex.add(newName, pos);
      counts.added++;
    } else {
      skuIndex.move(skuKeys[pos], newSku, pos);
      nameIndex.move(nameKeys[pos], newName, pos);
      if (changed) counts.updated++;
      else counts.unchanged++;
    }
    skuKeys[pos] = newSku;
    nameKeys[pos] = newName;
    rows.push({
      rowNumber, action: isNew ? 'new' : (changed ? 'update' : 'unchanged'), record: rec, before,
      priceChanges, problems: rowProblems,
    });
  }

  const updates = [];
  for (let pos = 0; pos < products.length; pos++) {
    if (work[pos] !== products[pos] && recordChanged(products[pos], work[pos])) updates.push({ index: pos, record: work[pos] });
  }
  return { counts, rows, problems, updates, additions: work.slice(products.length) };
}

