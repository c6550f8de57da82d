// The import's preview window: which column feeds which field (the user may
// change it), what the import would do, every problem by its row in the
// sheet, and the first rows as they would be stored. Nothing is written
// here: the window answers with the user's choice.

import { openDialog, closeDialog } from '../app/dialogs.js';
import { esc, fmt } from '../../core/text/format.js';
import { cellText, isBlankCell, isFormulaCell } from '../../core/sheets/sheet-cell.js';
import {
  FIELDS, FIELD_LABELS, IGNORE_LABEL, PRICE_FIELDS, setColumnField, setColumnUnit, fieldColumns,
  sheetLayout, bareLayout, sheetsWithRows, fileProblems, mappingAlerts, applyOldLayout, mixedUnitProblems,
} from '../../core/import/import-columns.js';
import { CSV_ENCODINGS } from '../../core/sheets/sheet-csv.js';
import { errorText } from '../../core/text/error-text.js';
import { planImport } from '../../core/import/import-plan.js';
import { noteStatusWords, statusWordsMarkup } from './status-words.js';
import { toPersianDigits, persianNumber } from '../../core/text/persian-digits.js';
import { UNIT_LABELS } from '../../core/product/money.js';
import { displayMoney, currencyLabel } from '../../data/settings.js';

const SHOWN_ROWS = 20;
// Problems of rows drawn at first and at each press of "more": a file with
// hundreds of thousands of them does not put them all in the page at once.
const PROBLEMS_PAGE = 200;
const ACTION_LABELS = { new: 'جدید', update: 'به‌روزرسانی', unchanged: 'بدون تغییر', skip: 'وارد نمی‌شود' };

// The open window's state; null while it is closed.
let session = null;

function el(id) {
  return document.getElementById(id);
}

// The first value under the header, to help tell the columns apart; rows
// of one cell (a group's heading) are passed over.
function sampleOf(sheet, mapping, col) {
  const end = Math.min(sheet.rows.length, mapping.firstDataRow + 20);
  for (let i = mapping.firstDataRow; i < end; i++) {
    if (mapping.columns.length > 1 && Object.keys(sheet.rows[i]).length < 2) continue;
    const cell = sheet.rows[i][col];
    if (isFormulaCell(cell)) return 'فرمول بدون مقدار';
    if (!isBlankCell(cell)) {
      const text = cellText(cell);
      return text.length > 30 ? text.slice(0, 30) + '…' : text;
    }
  }
  return '';
}

function fieldOptions(selected) {
  const options = ['<option value=""' + (selected ? '' : ' selected') + '>' + esc(IGNORE_LABEL) + '</option>'];
  for (const field of FIELDS) {
    options.push('<option value="' + field + '"' + (field === selected ? ' selected' : '') + '>' + esc(FIELD_LABELS[field]) + '</option>');
  }
  return options.join('');
}

function unitOptions(selected) {
  return Object.entries(UNIT_LABELS).map(([unit, label]) =>
    '<option value="' + unit + '"' + (unit === selected ? ' selected' : '') + '>' + label + '</option>').join('');
}

// Which unit a price column is read in, and why.
function unitReason(c) {
  const label = UNIT_LABELS[c.unit];
  if (c.unitFrom === 'title') return 'واحد از عنوان ستون: ' + label;
  if (c.unitFrom === 'user') return 'واحد انتخاب‌شده: ' + label;
  if (c.unitFrom === 'group') return 'واحد از عنوان گروه «' + c.unitSource + '»: ' + label;
  if (c.unitFrom === 'neighbour') return 'ستون عنوان ندارد؛ واحد از ستون کنار آن (' + c.unitSource + '): ' + label;
  return 'عنوان ستون واحدی ندارد؛ واحد فروشگاه (' + label + ') در نظر گرفته شد';
}

// A price column's unit selector, and the line that says why that unit.
function unitChoice(c) {
  if (!PRICE_FIELDS.includes(c.field)) return ['', ''];
  return ['<select class="import-unit" data-col="' + c.col + '" aria-label="واحد ستون ' + c.letter + '" aria-describedby="importUnitWhy' + c.col + '">'
    + unitOptions(c.unit) + '</select>',
  '<div class="import-unit-why" id="importUnitWhy' + c.col + '">' + esc(unitReason(c)) + '</div>'];
}

// A column whose title was not understood but whose values look like a
// field's: the field offered, one press away.
function likelyChoice(c) {
  if (c.field || !c.likely) return '';
  const label = FIELD_LABELS[c.likely];
  return '<div class="import-likely-line">مقدارهای این ستون به «' + esc(label) + '» می‌مانند. '
    + '<button type="button" class="btn small light import-likely" data-col="' + c.col + '" data-field="' + c.likely + '"'
    + ' aria-label="ستون ' + c.letter + ' به‌عنوان ' + esc(label) + '">همین باشد</button></div>';
}

function renderColumns() {
  const { sheet, mapping } = session;
  el('importColumns').innerHTML = mapping.columns.map((c) => {
    const title = c.title !== '' ? '«' + esc(c.title) + '»' : '<span class="import-untitled">بدون عنوان</span>';
    const sample = sampleOf(sheet, mapping, c.col);
    const [unit, why] = unitChoice(c);
    return '<div class="import-column' + (c.field ? '' : ' ignored') + '">'
      + '<div class="import-column-head"><b>ستون ' + c.letter + '</b> ' + title + '</div>'
      + '<div class="import-sample">' + (sample !== '' ? 'مثال: ' + esc(sample) : '&nbsp;') + '</div>'
      + '<div class="import-choice"><select class="import-field" data-col="' + c.col + '" aria-label="فیلد ستون ' + c.letter + '">'
      + fieldOptions(c.field) + '</select>' + unit + '</div>' + why + likelyChoice(c)
      + '</div>';
  }).join('');
}

function renderCounts() {
  const { counts } = session.plan;
  const boxes = [['کالای جدید', counts.added], ['به‌روزرسانی', counts.updated], ['بدون تغییر', counts.unchanged],
    ['رد‌شده', counts.skipped]];
  el('importCounts').innerHTML = boxes.map(([label, n]) => '<div class="stat">' + label + '<b>' + toPersianDigits(n) + '</b></div>').join('');
}

// A problem's text as markup, each «quoted» cell set apart in its own
// direction: a date or a signed number left to right, words as they run.
const LETTER_RTL = /[\u0620-\u064A\u066E-\u06D3\u06FA-\u06FF]/;
function quotedApart(text) {
  return esc(text).replace(/«([^»]*)»/g, (whole, quoted) =>
    '«<bdi' + (LETTER_RTL.test(quoted) ? '' : ' dir="ltr"') + '>' + quoted + '</bdi>»');
}

function renderProblems() {
  const { problems } = session.plan;
  const whole = [...fileProblems(session.workbook, session.mapping), ...mixedUnitProblems(session.plan, session.mapping)];
  const count = whole.length + problems.length;
  el('importProblemsTitle').textContent = count ? 'مشکلات فایل و ردیف‌ها (' + toPersianDigits(count) + ')' : 'ردیف‌های دارای مشکل';
  session.problemsShown = 0;
  el('importProblems').innerHTML = count
    ? whole.map((text) => '<li class="import-file-problem">' + esc(text) + '</li>').join('')
    : '<li class="import-none">مشکلی در ردیف‌ها پیدا نشد.</li>';
  if (problems.length) showMoreProblems();
}

// The next page of the rows' problems, and while some are left the button
// that shows the page after it.
function showMoreProblems() {
  const { problems } = session.plan;
  const from = session.problemsShown;
  const to = Math.min(problems.length, from + PROBLEMS_PAGE);
  session.problemsShown = to;
  const list = el('importProblems');
  const more = list.querySelector('.import-more');
  if (more) more.remove();
  let html = '';
  for (let i = from; i < to; i++) html += '<li>' + quotedApart(problems[i].text) + '</li>';
  const left = problems.length - to;
  if (left) {
    html += '<li class="import-more"><button type="button" class="btn small light" id="importMoreProblems">نمایش '
      + persianNumber(Math.min(left, PROBLEMS_PAGE)) + ' مشکل بعدی (' + persianNumber(left) + ' مشکل دیگر)</button></li>';
  }
  list.insertAdjacentHTML('beforeend', html);
}

function onMoreProblems(ev) {
  if (!session || !ev.target.closest('#importMoreProblems')) return;
  showMoreProblems();
  // The focus stays on the button while there are more, else on the list.
  const next = el('importMoreProblems');
  (next || el('importProblems')).focus();
}

// Amounts are kept in rial and shown in the shop's unit, as everywhere.
function amountText(v) {
  return v == null || v === '' ? '—' : displayMoney(v);
}

function priceCell(row, field) {
  const change = row.priceChanges.find((c) => c.field === field);
  if (change) return '<span class="import-old">' + amountText(change.from) + '</span> ← <b>' + amountText(change.to) + '</b>';
  return row.record ? amountText(row.record[field]) : '';
}

function renderRows() {
  const { plan, mapping } = session;
  const cols = fieldColumns(mapping);
  const prices = PRICE_FIELDS.filter((f) => cols[f] >= 0);
  const texts = ['sku', 'barcode', 'name', 'description', 'category']
    .filter((f) => (f !== 'description' && f !== 'barcode') || cols[f] >= 0);
  const shown = plan.rows.slice(0, SHOWN_ROWS);
  const unit = ' (قیمت‌ها به ' + currencyLabel() + ')';
  el('importRowsTitle').textContent = shown.length < plan.rows.length
    ? toPersianDigits(SHOWN_ROWS) + ' ردیف نخست، همان‌گونه که ذخیره می‌شوند' + unit
    : 'ردیف‌ها، همان‌گونه که ذخیره می‌شوند' + unit;
  const head = '<thead><tr><th>ردیف</th><th>کار</th>'
    + texts.map((f) => '<th>' + esc(FIELD_LABELS[f]) + '</th>').join('')
    + prices.map((f) => '<th>' + esc(FIELD_LABELS[f]) + '</th>').join('')
    + '<th>وضعیت</th>' + (cols.url >= 0 ? '<th>لینک</th>' : '') + '</tr></thead>';
  const body = shown.map((row) => {
    const r = row.record || {};
    return '<tr class="import-' + row.action + (row.problems.length ? ' has-problem' : '') + '">'
      + '<td>' + toPersianDigits(row.rowNumber) + '</td>'
      + '<td class="import-action">' + ACTION_LABELS[row.action] + '</td>'
      + texts.map((f) => '<td class="import-text">' + esc(r[f] == null ? '' : r[f]) + '</td>').join('')
      + prices.map((f) => '<td class="import-price">' + priceCell(row, f) + '</td>').join('')
      + '<td>' + esc(r.status == null ? '' : r.status) + '</td>'
      + (cols.url >= 0 ? '<td class="import-text import-link" dir="ltr">' + esc(r.url == null ? '' : r.url) + '</td>' : '')
      + '</tr>';
  }).join('');
  el('importRows').innerHTML = head + '<tbody>' + body + '</tbody>';
}

// Where the titles are, and which sheet; a choice of sheet when several
// hold rows.
function renderSource() {
  const { sheet, mapping, workbook, fileName } = session;
  const at = (i) => toPersianDigits(sheet.rowNumbers[i]);
  const where = mapping.headerRow < 0 ? 'بدون ردیف عنوان'
    : (mapping.headerRows === 2 ? 'عنوان ستون‌ها در ردیف‌های ' + at(mapping.headerRow) + ' و ' + at(mapping.headerRow + 1)
      : 'عنوان ستون‌ها در ردیف ' + at(mapping.headerRow));
  el('importSource').textContent = 'فایل «' + fileName + '» · شیت «' + mapping.sheetName + '» · '
    + (mapping.unnamed && mapping.headerRow >= 0 ? 'عنوان ستون‌ها در ردیف ' + at(mapping.headerRow) + ' (شناخته نشد)' : where);
  const sheets = sheetsWithRows(workbook);
  el('importSheets').hidden = sheets.length < 2;
  if (sheets.length < 2) return;
  el('importSheetsNote').textContent = 'این فایل ' + toPersianDigits(sheets.length) + ' شیت دارای ردیف دارد؛ هر بار یک شیت وارد می‌شود.';
  el('importSheet').innerHTML = sheets.map((s) => '<option value="' + s.index + '"' + (s.index === mapping.sheet ? ' selected' : '') + '>'
    + esc(s.name || 'شیت ' + toPersianDigits(s.index + 1)) + ' (' + toPersianDigits(s.rows) + ' ردیف' + (s.hidden ? '، پنهان' : '') + ')</option>').join('');
}

function renderStatusWords() {
  const seen = noteStatusWords(session.statusWords, session.plan);
  el('importStatusWords').hidden = seen.size === 0;
  el('importStatusWordList').innerHTML = statusWordsMarkup(seen, session.mapping.statusWords || {});
}

function onStatusWordChange(ev) {
  const select = ev.target.closest('select.import-status-choice');
  if (!session || !select) return;
  const statusWords = { ...(session.mapping.statusWords || {}), [select.dataset.word]: select.value };
  replan({ ...session.mapping, statusWords });
}

// What the preview says first: a sheet without titles to name, one that
// reads as no product list, and while no column feeds the name, that
// nothing can be imported; the old layout offered when its values fit.
function renderAlerts() {
  const { mapping } = session;
  const alerts = mappingAlerts(mapping);
  let html = alerts.map((text) => '<p>' + esc(text) + '</p>').join('');
  if (mapping.oldLayout && mapping.statusCodeColumn < 0) {
    html += '<p>ستون‌ها به ترتیب فهرست‌های قدیمی بی‌عنوان می‌مانند: A وضعیت، C قیمت، D نام کالا، E دسته‌بندی، F لینک. '
      + '<button type="button" class="btn small light" id="importOldLayout" aria-label="ستون‌ها به ترتیب فهرست‌های قدیمی">همین باشد</button></p>';
  }
  const box = el('importAlert');
  box.innerHTML = html;
  box.hidden = html === '';
  // A WooCommerce export matches its rows by SKU alone.
  const named = mapping.columns.some((c) => c.field === 'name' || (mapping.layout === 'woocommerce' && c.field === 'sku'));
  el('importConfirm').disabled = !named;
  const why = el('importConfirmWhy');
  why.hidden = named;
  why.textContent = named ? '' : 'ستونی برای «' + FIELD_LABELS.name + '» انتخاب کنید.';
}

// A CSV file's encoding: which it was read in, and the choice of another.
function renderEncoding() {
  const { workbook } = session;
  const box = el('importEncoding');
  box.hidden = workbook.kind !== 'csv' || !session.reread;
  if (box.hidden) return;
  const name = (encoding) => (CSV_ENCODINGS.find(([e]) => e === encoding) || [encoding, encoding])[1];
  el('importEncodingChoice').innerHTML = CSV_ENCODINGS.map(([encoding, label]) =>
    '<option value="' + encoding + '"' + (encoding === workbook.encoding ? ' selected' : '') + '>' + esc(label) + '</option>').join('');
  el('importEncodingNote').textContent = workbook.encodingGuessed
    ? 'این فایل CSV با UTF-8 نوشته نشده است و با رمزگذاری «' + name(workbook.encoding) + '» خوانده شد؛ اگر متن‌ها درست دیده نمی‌شوند، رمزگذاری دیگری انتخاب کنید.'
    : 'خوانده‌شده با رمزگذاری «' + name(workbook.encoding) + '».';
}

function render() {
  renderSource();
  renderAlerts();
  renderEncoding();
  renderColumns();
  renderCounts();
  renderStatusWords();
  renderProblems();
  renderRows();
}

// Plans again from the same rows with the changed mapping; the products'
// look-ups made for the first plan serve again, and so do the columns read
// before.
function replan(mapping) {
  const { products, index, readings, workbook } = session;
  session.mapping = mapping;
  session.sheet = workbook.sheets[mapping.sheet];
  session.plan = planImport({ sheet: session.sheet, mapping, products, index, readings });
  render();
}

function onSheetChange() {
  if (!session) return;
  const i = Number(el('importSheet').value);
  const sheet = session.workbook.sheets[i];
  const found = sheetLayout(sheet, i, { unit: session.unit });
  replan(found && !found.headerOnly ? found : bareLayout(sheet, i, { unit: session.unit }));
}

function onLikely(ev) {
  const button = ev.target.closest('button.import-likely');
  if (!session || !button) return;
  replan(setColumnField(session.mapping, Number(button.dataset.col), button.dataset.field));
}

function onOldLayout(ev) {
  if (!session || !ev.target.closest('#importOldLayout')) return;
  replan(applyOldLayout(session.mapping));
  el('importConfirm').focus();
}

// The file read again in the encoding chosen; its columns found anew.
async function onEncodingChange() {
  if (!session || !session.reread) return;
  const current = session;
  const choice = el('importEncodingChoice');
  const encoding = choice.value;
  let read;
  try {
    read = await current.reread(encoding);
  } catch (e) {
    if (session !== current) return;
    choice.value = current.workbook.encoding;
    el('importEncodingNote').textContent = 'با این رمزگذاری خوانده نشد: ' + errorText(e);
    return;
  }
  if (session !== current) return;
  Object.assign(session, read);
  render();
}

function onColumnsChange(ev) {
  if (!session) return;
  const target = ev.target;
  const col = Number(target.dataset.col);
  if (target.classList.contains('import-field')) replan(setColumnField(session.mapping, col, target.value || null));
  else if (target.classList.contains('import-unit')) replan(setColumnUnit(session.mapping, col, target.value));
}

function close(answer) {
  if (!session) return;
  const { resolve } = session;
  session = null;
  closeDialog('importPreview');
  resolve(answer);
}

/**
 * Shows the preview of importing `sheet` of `workbook` with `mapping` (and
 * its first `plan`) into `products`; `index` and `readings` are those the
 * first plan was made with; `unit` is the shop's, for a sheet the user
 * picks; `reread(encoding)` reads a CSV file again in another encoding,
 * resolving with the same fields. Resolves with { mapping, plan } when the user chooses to
 * import, null when the window is left.
 */
export function openImportPreview({ fileName, workbook, sheet, mapping, plan, products, index, readings, unit, reread = null }) {
  if (session) close(null);
  return new Promise((resolve) => {
    session = { fileName, workbook, sheet, mapping, plan, products, index, readings, unit, reread, resolve, problemsShown: 0, statusWords: new Map() };
    render();
    performance.mark('import-preview-drawn');
    // A sheet whose columns are still to be named opens on its first column.
    const focus = el('importConfirm').disabled ? el('importColumns').querySelector('select') : null;
    openDialog('importPreview', { focus: focus ? focus : 'importConfirm', onEscape: () => close(null) });
    el('importPreview').querySelector('.modal-card').scrollTop = 0;
  });
}

export function wireImportPreview() {
  el('importColumns').addEventListener('change', onColumnsChange);
  el('importColumns').addEventListener('click', onLikely);
  el('importAlert').addEventListener('click', onOldLayout);
  el('importEncodingChoice').addEventListener('change', onEncodingChange);
  el('importSheet').addEventListener('change', onSheetChange);
  el('importStatusWordList').addEventListener('change', onStatusWordChange);
  el('importProblems').addEventListener('click', onMoreProblems);
  el('importConfirm').addEventListener('click', () => {
    if (session && !el('importConfirm').disabled) close({ mapping: session.mapping, plan: session.plan });
  });
  el('importCancel').addEventListener('click', () => close(null));
}
