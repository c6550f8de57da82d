// Excel import: reads the first sheet of an .xlsx workbook into products,
// matched by SKU or name, then reports what changed. Also the CSV template.

import JSZip from 'jszip';
import { products, appendProduct, nextId } from './store.js';
import { nowIso } from './format.js';
import { NO_CATEGORY } from './product.js';
import { saveChanges } from './storage.js';
import { XLSX_TITLES, XLSX_NS_REL } from './workbook-write.js';
import { downloadBlob } from './download.js';
import { showLastChange } from './chrome.js';
import { apply, fillCats } from './list.js';
import { takeSafetyCopy, offerUndo } from './safety-copies.js';

const XLSX_IMPORT_FAILED = 'خطا در ورود فایل Excel: ';
const XLSX_NO_SHEET = 'شیت اکسل پیدا نشد.';
const XLSX_NO_DATA = 'فایل اکسل داده قابل ورود ندارد.';
const XLSX_NO_LAYOUT = 'ساختار ستون‌ها شناسایی نشد. فایل باید دارای ستون نام کالا باشد یا با ساختار قالب ورودی سازگار باشد.';
const XLSX_AVAILABLE = 'موجود';
const XLSX_UNAVAILABLE = 'ناموجود';
const XLSX_TEMPLATE_NAME = 'قالب-ورود-کالا.csv';
const XLSX_TEMPLATE_TITLES = 'نام کالا,کد کالا,توضیحات,دسته‌بندی,قیمت فروش,قیمت تخفیف‌دار,قیمت خرید,قیمت همکاری,قیمت مصرف‌کننده,وضعیت,لینک محصول';

// Titles are compared after normHeader, which turns the zero-width non-joiner
// into a space: the two words written with one never match, and the spaced
// forms beside them catch those titles.
export const XLSX_HEADER_WORDS = {
  name: ['نام کالا', 'نام محصول', 'عنوان محصول', 'محصول', 'کالا', 'شرح کالا', 'نام'],
  sku: ['کد کالا', 'مدل کالا', 'مدل', 'sku', 'کد'],
  description: ['توضیحات', 'شرح', 'شرح کالا', 'مشخصات', 'description'],
  category: ['دسته بندی', 'دسته‌بندی', 'دسته', 'گروه', 'گروه کالا'],
  price: ['قیمت فروش', 'قیمت مصرف کننده', 'قیمت مصرف', 'قیمت همکاری', 'قیمت'],
  discountPrice: ['قیمت تخفیف دار', 'قیمت تخفیف‌دار', 'قیمت تخفیف', 'تخفیف دار', 'قیمت ویژه'],
  status: ['وضعیت موجودی', 'وضعیت', 'موجودی', 'موجود'],
  url: ['لینک محصول', 'لینک', 'url', 'آدرس'],
};
const XLSX_HEADER_ROW_WORDS = ['قیمت', 'مدل', 'محصول'];

// Older price lists without a header row: A status text, B status code,
// C price, D name, E category, F link.
const XLSX_HEADERLESS_COLUMNS = { name: 3, sku: -1, description: -1, category: 4, price: 2, discountPrice: -1, status: 0, url: 5 };
// Our own workbook (its eight titles): the link comes from column B's hyperlink.
const XLSX_OWN_COLUMNS = { name: 3, sku: 2, description: 4, category: 5, price: 6, discountPrice: -1, status: 7, url: 1 };

export function normHeader(s) {
  if (s == null || s === '') return '';
  return String(s).replace(/[\u200C\u200F\uFEFF]/g, ' ').replace(/\s+/g, ' ').trim().toLowerCase();
}

export function excelSerialToText(v) {
  return v == null ? '' : String(v).trim();
}

// The leftmost column whose title holds any of the words; -1 for none.
export function pickCol(row, words) {
  for (let c = 0; c < row.length; c++) {
    if (!(c in row)) continue;
    const title = normHeader(row[c]);
    if (words.some((w) => title.includes(w))) return c;
  }
  return -1;
}

// Small parts (workbook, relationships) go through the XML parser; a part
// that does not parse reads as nothing rather than as a half document.
function xlsxParse(text) {
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  return doc.getElementsByTagName('parsererror').length ? null : doc;
}

// A part's bytes as UTF-8 text (a missing part fails here).
async function xlsxPartText(zip, path) {
  return new TextDecoder().decode(await zip.file(path).async('uint8array'));
}

// A part to be scanned: comments could hide whole elements, so they go first.
async function xlsxScannableText(zip, path) {
  const text = await xlsxPartText(zip, path);
  return text.includes('<!--') ? text.replace(/<!--[\s\S]*?-->/g, '') : text;
}

// Relationship Id -> Target; of several with one Id the last wins.
function xlsxRelTargets(doc) {
  const targets = new Map();
  if (doc) for (const rel of doc.querySelectorAll('Relationship')) targets.set(rel.getAttribute('Id'), rel.getAttribute('Target'));
  return targets;
}

// The worksheet and the shared strings can hold hundreds of thousands of
// elements, and a DOM of them costs seconds: those two parts are scanned.
// The scan takes each element by its local name (any prefix), its attributes
// quoted either way; elements of the scanned names do not nest.
const XLSX_ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };
const XLSX_SCANNERS = new Map();

// Calls visit(attributeText, content) for each element of that local name in
// text; content is '' for an empty element.
function xlsxEachElement(text, name, visit) {
  let re = XLSX_SCANNERS.get(name);
  if (!re) {
    re = new RegExp('<((?:[\\w.-]+:)?)' + name + '(?=[\\s/>])((?:[^>"\']|"[^"]*"|\'[^\']*\')*?)(?:/>|>([\\s\\S]*?)</\\1' + name + '\\s*>)', 'g');
    XLSX_SCANNERS.set(name, re);
  }
  re.lastIndex = 0;
  const found = [];
  let m;
  while ((m = re.exec(text))) found.push([m[2], m[3] || '']);
  for (const [attributes, content] of found) visit(attributes, content);
}

function xlsxFirstContent(text, name) {
  let first = null;
  xlsxEachElement(text, name, (attributes, content) => {
    if (first === null) first = content;
  });
  return first;
}

// Character references and the five named entities resolved.
function xlsxDecode(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, (whole, ref) => {
    if (ref[0] !== '#') return XLSX_ENTITIES[ref] || whole;
    return String.fromCodePoint(ref[1] === 'x' ? parseInt(ref.slice(2), 16) : Number(ref.slice(1)));
  });
}

// An element's character data as the XML parser gives it: line ends made
// line feeds, references resolved, CDATA sections kept as written.
function xlsxCharData(content) {
  if (!/[&<\r]/.test(content)) return content;
  const text = content.replace(/\r\n?/g, '\n');
  return text.split(/<!\[CDATA\[([\s\S]*?)\]\]>/)
    .map((piece, i) => (i % 2 ? piece : xlsxDecode(piece.replace(/<[^>]*>/g, ''))))
    .join('');
}

function xlsxAttributes(attributeText) {
  const attributes = {};
  const re = /([^\s=]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
  let m;
  while ((m = re.exec(attributeText))) {
    const value = m[2] ?? m[3];
    attributes[m[1]] = /[&\t\n\r]/.test(value) ? xlsxDecode(value.replace(/[\t\n\r]/g, ' ')) : value;
  }
  return attributes;
}

// The texts of all t elements in content, joined (rich and phonetic runs alike).
function xlsxJoinedText(content) {
  let text = '';
  xlsxEachElement(content, 't', (attributes, inner) => {
    text += xlsxCharData(inner);
  });
  return text;
}

function xlsxSharedStrings(text) {
  const strings = [];
  xlsxEachElement(text, 'si', (attributes, content) => strings.push(xlsxJoinedText(content)));
  return strings;
}

function xlsxColumn(ref) {
  const letters = /[A-Z]+/.exec(ref || '');
  if (!letters) return 0;
  let n = 0;
  for (const ch of letters[0]) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n - 1;
}

// The look-ups made for every cell, written out: the value element, an
// inline string in its plainest form, and the cell's r and t attributes.
const XLSX_FIRST_V = /<((?:[\w.-]+:)?)v(?=[\s/>])(?:[^>"']|"[^"]*"|'[^']*')*?(?:\/>|>([\s\S]*?)<\/\1v\s*>)/;
const XLSX_PLAIN_INLINE = /^<is><t>([^<]*)<\/t><\/is>$/;
const XLSX_ATTR_R = /(?:^|\s)r\s*=\s*(?:"([^"]*)"|'([^']*)')/;
const XLSX_ATTR_T = /(?:^|\s)t\s*=\s*(?:"([^"]*)"|'([^']*)')/;

function xlsxAttribute(re, attributeText) {
  const m = re.exec(attributeText);
  if (!m) return undefined;
  const value = m[1] ?? m[2];
  return /[&\t\n\r]/.test(value) ? xlsxDecode(value.replace(/[\t\n\r]/g, ' ')) : value;
}

function xlsxCellValue(type, content, strings) {
  if (type === 'inlineStr') {
    const plain = XLSX_PLAIN_INLINE.exec(content);
    if (plain) return xlsxCharData(plain[1]);
    const is = xlsxFirstContent(content, 'is');
    return is === null ? '' : xlsxJoinedText(is);
  }
  const v = XLSX_FIRST_V.exec(content);
  const text = v ? xlsxCharData(v[2] || '') : '';
  if (type !== 's') return text;
  const i = text.trim() === '' ? NaN : Number(text);
  const s = strings[i];
  return s === undefined ? '' : s;
}

// The first sheet as a grid: one sparse array of cell texts per row element,
// with the rows' own numbers kept beside it for the hyperlinks.
export async function xlsxReadFirstSheet(zip) {
  const workbookText = await xlsxPartText(zip, 'xl/workbook.xml');
  const relsText = await xlsxPartText(zip, 'xl/_rels/workbook.xml.rels');
  const workbook = xlsxParse(workbookText);
  const sheet = workbook && workbook.querySelector('sheet');
  if (!sheet) throw new Error(XLSX_NO_SHEET);
  const id = sheet.getAttribute('r:id') || sheet.getAttributeNS(XLSX_NS_REL, 'id');
  const target = xlsxRelTargets(xlsxParse(relsText)).get(id) || 'worksheets/sheet1.xml';
  const path = 'xl/' + target.replace(/^\//, '').replace(/^xl\//, '');
  const text = await xlsxScannableText(zip, path);
  const strings = zip.file('xl/sharedStrings.xml')
    ? xlsxSharedStrings(await xlsxScannableText(zip, 'xl/sharedStrings.xml')) : [];

  const rows = [];
  const rowNumbers = [];
  xlsxEachElement(xlsxFirstContent(text, 'sheetData') || '', 'row', (rowAttributes, rowContent) => {
    const row = [];
    xlsxEachElement(rowContent, 'c', (cellAttributes, cellContent) => {
      const type = xlsxAttribute(XLSX_ATTR_T, cellAttributes);
      row[xlsxColumn(xlsxAttribute(XLSX_ATTR_R, cellAttributes))] = xlsxCellValue(type, cellContent, strings);
    });
    const number = parseInt(xlsxAttribute(XLSX_ATTR_R, rowAttributes), 10);
    rowNumbers.push(number > 0 ? number : (rowNumbers.length ? rowNumbers[rowNumbers.length - 1] : 0) + 1);
    rows.push(row);
  });
  return { rows, rowNumbers, path, text };
}

// Row number -> address of the hyperlink on that row's cell B.
export async function xlsxColumnBLinks(zip, sheet) {
  const links = new Map();
  const relsPath = sheet.path.replace(/[^/]*$/, (file) => '_rels/' + file + '.rels');
  const targets = xlsxRelTargets(zip.file(relsPath) ? xlsxParse(await xlsxPartText(zip, relsPath)) : null);
  // Hyperlinks follow the sheet data: no need to scan the rows again.
  const afterData = sheet.text.slice(Math.max(0, sheet.text.lastIndexOf('sheetData')));
  xlsxEachElement(afterData, 'hyperlink', (attributeText) => {
    const a = xlsxAttributes(attributeText);
    const idName = Object.keys(a).find((k) => /^[\w.-]+:id$/.test(k));
    const ref = /^([A-Z]+)(\d+)/.exec(a.ref || '');
    const target = idName && targets.get(a[idName]);
    if (!ref || ref[1] !== 'B' || !target) return;
    const row = Number(ref[2]);
    if (!links.has(row)) links.set(row, target);
  });
  return links;
}

function xlsxIsOwnHeader(row) {
  return XLSX_TITLES.every((title, c) => normHeader(row[c]) === normHeader(title));
}

// Which column holds each field, where the data begin, and whether the sheet
// is one of our own workbooks.
export function xlsxFindLayout(grid) {
  for (let i = 0; i < Math.min(20, grid.length); i++) {
    const joined = normHeader(grid[i].join(' '));
    if (!joined.includes('نام') || !XLSX_HEADER_ROW_WORDS.some((w) => joined.includes(w))) continue;
    const header = grid[i];
    if (xlsxIsOwnHeader(header)) return { cols: XLSX_OWN_COLUMNS, start: i + 1, own: true };
    const cols = {};
    for (const field of Object.keys(XLSX_HEADER_WORDS)) cols[field] = pickCol(header, XLSX_HEADER_WORDS[field]);
    return { cols, start: i + 1, own: false };
  }
  for (let i = 0; i < Math.min(8, grid.length); i++) {
    if ([3, 4, 5].every((c) => excelSerialToText(grid[i][c]) !== '')) return { cols: XLSX_HEADERLESS_COLUMNS, start: 0, own: false };
  }
  throw new Error(XLSX_NO_LAYOUT);
}

function xlsxTextAt(row, col) {
  return col < 0 ? '' : excelSerialToText(row[col]);
}

function xlsxHasValue(row, col) {
  return col >= 0 && row[col] !== undefined && row[col] !== '';
}

// Plain decimal notation after dropping ASCII and Arabic commas and blanks;
// anything else (Persian digits, unit words, negatives) is 0.
function xlsxAmount(v) {
  const s = String(v).replace(/[,\u060C\s]/g, '');
  if (!/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(s)) return 0;
  const n = Number(s);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

// An empty cell, or a formula's text, defers to the numeric code in column B.
function xlsxRowStatus(row, col) {
  let s = normHeader(row[col]);
  if (s === '' || s.startsWith('=')) {
    const code = Number(row[1]);
    if (code === 2) s = XLSX_UNAVAILABLE;
    else if (code === 1) s = XLSX_AVAILABLE;
  }
  return s.includes(XLSX_UNAVAILABLE) || s === '0' || s === 'false' || s === '2' ? XLSX_UNAVAILABLE : XLSX_AVAILABLE;
}

function xlsxIsEmpty(v) {
  return v == null || v === '';
}

function xlsxApplyRow(p, row, cols, isNew, name, sku) {
  p.name = name;
  p.sku = sku !== '' ? sku : (xlsxIsEmpty(p.sku) ? '' : p.sku);
  if (cols.description >= 0) p.description = xlsxTextAt(row, cols.description);
  const category = xlsxTextAt(row, cols.category);
  p.category = category !== '' ? category : (xlsxIsEmpty(p.category) ? NO_CATEGORY : p.category);
  if (xlsxHasValue(row, cols.price)) p.price = xlsxAmount(row[cols.price]);
  if (xlsxHasValue(row, cols.discountPrice)) p.discountPrice = xlsxAmount(row[cols.discountPrice]);
  const url = xlsxTextAt(row, cols.url);
  if (url !== '') p.url = url;
  if (cols.status >= 0) p.status = xlsxRowStatus(row, cols.status);
  else if (isNew) p.status = XLSX_AVAILABLE;
  p.stock = p.status === XLSX_AVAILABLE ? 1 : 0;
}

function xlsxFieldText(v) {
  return v == null ? '' : String(v).trim();
}

function xlsxHasNoCategory(v) {
  return xlsxFieldText(v) === '' || normHeader(v) === normHeader(NO_CATEGORY);
}

// A row of our own workbook writes a field only where the sheet says
// something else than the product shows, so exporting and importing the same
// list changes nothing. The no-category label means no category.
function xlsxApplyOwnRow(p, row, isNew, name, sku, link) {
  const put = (field, value, same) => {
    if (isNew || !same) p[field] = value;
  };
  put('name', name, xlsxFieldText(p.name) === name);
  if (sku !== '' || isNew) put('sku', sku, xlsxFieldText(p.sku) === sku);
  const description = xlsxTextAt(row, XLSX_OWN_COLUMNS.description);
  put('description', description, xlsxFieldText(p.description) === description);
  const categoryCell = xlsxTextAt(row, XLSX_OWN_COLUMNS.category);
  if (categoryCell !== '' || isNew) {
    const category = xlsxHasNoCategory(categoryCell) ? '' : categoryCell;
    put('category', category, category === '' ? xlsxHasNoCategory(p.category) : xlsxFieldText(p.category) === category);
  }
  if (xlsxHasValue(row, XLSX_OWN_COLUMNS.price)) {
    const price = xlsxAmount(row[XLSX_OWN_COLUMNS.price]);
    put('price', price, (Number(p.price) || 0) === price);
  }
  if (link) put('url', link, xlsxFieldText(p.url) === link);
  const status = normHeader(row[XLSX_OWN_COLUMNS.status]) === '' ? (isNew ? XLSX_AVAILABLE : null) : xlsxRowStatus(row, XLSX_OWN_COLUMNS.status);
  if (status !== null && (isNew || (status === XLSX_AVAILABLE) !== (p.status === XLSX_AVAILABLE))) {
    p.status = status;
    p.stock = status === XLSX_AVAILABLE ? 1 : 0;
  }
}

// A heading row of our workbook: a label in A and nothing else.
function xlsxIsHeadingRow(row) {
  return excelSerialToText(row[0]) !== '' && row.every((v, c) => c === 0 || excelSerialToText(v) === '');
}

// Key -> ascending list positions of the products that carry it, so that a
// row finds the first match in list order without scanning the list.
function xlsxKeyIndex(list, keyOf) {
  const map = new Map();
  const insert = (key, pos) => {
    const at = map.get(key);
    if (!at) {
      map.set(key, [pos]);
      return;
    }
    let lo = 0;
    let hi = at.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (at[mid] < pos) lo = mid + 1;
      else hi = mid;
    }
    at.splice(lo, 0, pos);
  };
  list.forEach((p, pos) => insert(keyOf(p), pos));
  return {
    keyOf,
    first: (key) => (map.has(key) ? map.get(key)[0] : -1),
    add: (p, pos) => insert(keyOf(p), pos),
    move(oldKey, p, pos) {
      const newKey = keyOf(p);
      if (newKey === oldKey) return;
      const at = map.get(oldKey);
      at.splice(at.indexOf(pos), 1);
      if (!at.length) map.delete(oldKey);
      insert(newKey, pos);
    },
  };
}

// Whether applying a row changed anything in the record (`before` is a
// shallow copy taken just before).
function xlsxRecordChanged(before, p) {
  const keys = Object.keys(p);
  if (keys.length !== Object.keys(before).length) return true;
  return keys.some((k) => !(k in before) || !Object.is(before[k], p[k]));
}

// Turns the data rows into products; returns the summary counts and the
// products the rows added or changed.
export function xlsxImportRows(sheet, layout, links) {
  const { cols } = layout;
  const bySku = xlsxKeyIndex(products, (p) => normHeader(p.sku));
  const byName = xlsxKeyIndex(products, (p) => normHeader(p.name));
  let lastId = nextId() - 1;
  const counts = { added: 0, updated: 0, skipped: 0 };
  const changed = new Set();
  for (let i = layout.start; i < sheet.rows.length; i++) {
    const row = sheet.rows[i];
    if (layout.own && xlsxIsHeadingRow(row)) continue;
    const name = xlsxTextAt(row, cols.name);
    if (name === '') {
      counts.skipped++;
      continue;
    }
    const sku = xlsxTextAt(row, cols.sku);
    let pos = sku !== '' ? bySku.first(normHeader(sku)) : -1;
    if (pos < 0) pos = byName.first(normHeader(name));
    const isNew = pos < 0;
    const p = isNew ? { id: ++lastId, imageName: '', imageData: '' } : products[pos];
    const oldSku = bySku.keyOf(p);
    const oldName = byName.keyOf(p);
    const before = isNew ? null : Object.assign({}, p);
    if (layout.own) xlsxApplyOwnRow(p, row, isNew, name, sku, links.get(sheet.rowNumbers[i]));
    else xlsxApplyRow(p, row, cols, isNew, name, sku);
    if (isNew || xlsxRecordChanged(before, p)) changed.add(p);
    if (isNew) {
      appendProduct(p);
      bySku.add(p, products.length - 1);
      byName.add(p, products.length - 1);
      counts.added++;
    } else {
      bySku.move(oldSku, p, pos);
      byName.move(oldName, p, pos);
      counts.updated++;
    }
  }
  return { counts, changed: [...changed] };
}

// The reading step: reports its own failures and always resolves.
// `beforeSave`, when given, runs after the rows are applied and returns
// further changed products to write along with them (the change report's
// stamps), so that one write carries both.
async function originalImportExcel(ev, beforeSave) {
  const input = ev && ev.target;
  const file = input && input.files && input.files[0];
  if (!file) return;
  try {
    const zip = await JSZip.loadAsync(await file.arrayBuffer());
    const sheet = await xlsxReadFirstSheet(zip);
    if (sheet.rows.length < 2) throw new Error(XLSX_NO_DATA);
    const layout = xlsxFindLayout(sheet.rows);
    const links = layout.own ? await xlsxColumnBLinks(zip, sheet) : null;
    const copyId = await takeSafetyCopy('import');
    const { counts, changed } = xlsxImportRows(sheet, layout, links);
    const toWrite = new Set(changed);
    if (beforeSave) for (const p of beforeSave()) toWrite.add(p);
    // The database holds the rest of the list already (saveChanges writes
    // the whole list when it may not).
    await saveChanges([...toWrite]);
    fillCats();
    apply();
    showLastChange();
    alert(['ورود اطلاعات انجام شد.', 'کالای جدید: ' + counts.added, 'به‌روزرسانی: ' + counts.updated,
      'ردیف رد‌شده: ' + counts.skipped].join('\n'));
    offerUndo(copyId);
  } catch (e) {
    alert(XLSX_IMPORT_FAILED + e.message);
  } finally {
    input.value = '';
  }
}

export function xlsxChangeKey(p) {
  const sku = p.sku == null ? '' : String(p.sku);
  return (sku !== '' ? sku : (p.name == null ? '' : String(p.name))).toLowerCase();
}

function xlsxPriceChanged(before, after) {
  const a = Number(before);
  const b = Number(after);
  return a !== b && !(Number.isNaN(a) && Number.isNaN(b));
}

// Sets the fields of `stamp` on `p`; says whether any of them changed.
function xlsxApplyStamp(p, stamp) {
  let changed = false;
  for (const [key, value] of Object.entries(stamp)) {
    if (key in p && Object.is(p[key], value)) continue;
    p[key] = value;
    changed = true;
  }
  return changed;
}

// Walks the whole list against the snapshot: counts new products, price and
// status changes, and stamps them with the report's time. With the same time
// a second walk stamps nothing again, so it may run both before the reading
// step's write and after it; `stamped` holds the products it changed.
export function xlsxStampChanges(snapshot, now) {
  const result = { added: 0, priced: 0, restated: 0, stamped: [] };
  for (const p of products) {
    const before = snapshot.get(xlsxChangeKey(p));
    let stamp = null;
    if (!before) {
      result.added++;
      stamp = { isNew: true, updatedAt: now };
    } else {
      if (xlsxPriceChanged(before.price, p.price)) {
        result.priced++;
        stamp = { previousPrice: before.price, updatedAt: now };
      }
      if (p.status !== before.status) {
        result.restated++;
        stamp = Object.assign(stamp || {}, { updatedAt: now });
      }
    }
    if (stamp && xlsxApplyStamp(p, stamp)) result.stamped.push(p);
  }
  return result;
}

// Runs the reading step, then reports what changed. Only price and status
// are compared, so the snapshot keeps only those. The stamps are first made
// just before the reading step writes, and go with that write; the walk
// after it counts, and stamps only what changed since (a product saved in
// the editor meanwhile), or everything when that write never happened.
export async function importExcel(ev) {
  const snapshot = new Map();
  for (const p of products) snapshot.set(xlsxChangeKey(p), { price: p.price, status: p.status });
  let now = null;
  const stampTime = () => now || (now = nowIso());
  await originalImportExcel(ev, () => xlsxStampChanges(snapshot, stampTime()).stamped);
  const { added, priced, restated, stamped } = xlsxStampChanges(snapshot, stampTime());
  try {
    await saveChanges(stamped);
  } catch (e) {
    alert('خطا در ذخیره گزارش تغییرات Excel: ' + e.message);
    apply();
    return;
  }
  alert(['گزارش تغییرات Excel', 'کالای جدید: ' + added, 'تغییر قیمت: ' + priced, 'تغییر وضعیت: ' + restated].join('\n'));
  apply();
}

export function downloadExcelTemplate() {
  downloadBlob('\uFEFF' + XLSX_TEMPLATE_TITLES + '\n', XLSX_TEMPLATE_NAME, 'text/csv;charset=utf-8');
}

export function wireExcelImport() {
  document.getElementById('excelInput').addEventListener('change', importExcel);
  document.getElementById('excelTemplate').addEventListener('click', downloadExcelTemplate);
}
