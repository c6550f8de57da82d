// The import's preview window: which column feeds which field (the user may
// change it), what the import would do, every problem by its row in the
// sheet, and the first rows as they would be stored. Nothing is written
// here: the window answers with the user's choice.

import { esc, fmt } from './format.js';
import { cellText, isBlankCell, isFormulaCell } from './sheet-cell.js';
import { FIELDS, FIELD_LABELS, IGNORE_LABEL, PRICE_FIELDS, setColumnField, setColumnUnit, fieldColumns } from './import-columns.js';
import { planImport } from './import-plan.js';
import { toPersianDigits } from './persian-digits.js';

const SHOWN_ROWS = 20;
const ACTION_LABELS = { new: 'جدید', update: 'به‌روزرسانی', unchanged: 'بدون تغییر', skip: 'وارد نمی‌شود' };
const UNIT_LABELS = { rial: 'ریال', toman: 'تومان' };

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

function renderColumns() {
  const { sheet, mapping } = session;
  el('importColumns').innerHTML = mapping.columns.map((c) => {
    const title = c.title !== '' ? '«' + esc(c.title) + '»' : '<span class="import-untitled">بدون عنوان</span>';
    const sample = sampleOf(sheet, mapping, c.col);
    const unit = PRICE_FIELDS.includes(c.field)
      ? '<select class="import-unit" data-col="' + c.col + '" aria-label="واحد ستون ' + c.letter + '">' + unitOptions(c.unit) + '</select>'
      : '';
    return '<div class="import-column' + (c.field ? '' : ' ignored') + '">'
      + '<div class="import-column-head"><b>ستون ' + c.letter + '</b> ' + title + '</div>'
      + '<div class="import-sample">' + (sample !== '' ? 'مثال: ' + esc(sample) : '&nbsp;') + '</div>'
      + '<div class="import-choice"><select class="import-field" data-col="' + c.col + '" aria-label="فیلد ستون ' + c.letter + '">'
      + fieldOptions(c.field) + '</select>' + unit + '</div>'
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
  el('importProblemsTitle').textContent = problems.length
    ? 'ردیف‌های دارای مشکل (' + toPersianDigits(problems.length) + ')'
    : 'ردیف‌های دارای مشکل';
  el('importProblems').innerHTML = problems.length
    ? problems.map((p) => '<li>' + quotedApart(p.text) + '</li>').join('')
    : '<li class="import-none">مشکلی در ردیف‌ها پیدا نشد.</li>';
}

function amountText(v) {
  return v == null || v === '' ? '—' : fmt(v);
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
  const texts = ['sku', 'name', 'description', 'category'].filter((f) => f !== 'description' || cols.description >= 0);
  const shown = plan.rows.slice(0, SHOWN_ROWS);
  el('importRowsTitle').textContent = shown.length < plan.rows.length
    ? toPersianDigits(SHOWN_ROWS) + ' ردیف نخست، همان‌گونه که ذخیره می‌شوند (قیمت‌ها به ریال)'
    : 'ردیف‌ها، همان‌گونه که ذخیره می‌شوند (قیمت‌ها به ریال)';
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

function render() {
  renderColumns();
  renderCounts();
  renderProblems();
  renderRows();
}

// Plans again from the same rows with the changed mapping; the products'
// look-ups made for the first plan serve again.
function replan(mapping) {
  const { sheet, products, index } = session;
  session.mapping = mapping;
  session.plan = planImport({ sheet, mapping, products, index });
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
  el('importPreview').classList.remove('show');
  document.removeEventListener('keydown', onKey);
  resolve(answer);
}

function onKey(ev) {
  if (ev.key === 'Escape') close(null);
}

/**
 * Shows the preview of importing `sheet` with `mapping` (and its first
 * `plan`) into `products`. Resolves with { mapping, plan } when the user
 * chooses to import, null when the window is left.
 */
export function openImportPreview({ fileName, sheet, mapping, plan, products, index }) {
  if (session) close(null);
  return new Promise((resolve) => {
    session = { sheet, mapping, plan, products, index, resolve };
    const where = mapping.headerRow >= 0
      ? 'عنوان ستون‌ها در ردیف ' + toPersianDigits(sheet.rowNumbers[mapping.headerRow])
      : 'بدون ردیف عنوان';
    el('importSource').textContent = 'فایل «' + fileName + '» · شیت «' + mapping.sheetName + '» · ' + where;
    render();
    el('importPreview').classList.add('show');
    el('importPreview').querySelector('.modal-card').scrollTop = 0;
    document.addEventListener('keydown', onKey);
    el('importConfirm').focus({ preventScroll: true });
  });
}

export function wireImportPreview() {
  el('importColumns').addEventListener('change', onColumnsChange);
  el('importConfirm').addEventListener('click', () => close(session && { mapping: session.mapping, plan: session.plan }));
  el('importCancel').addEventListener('click', () => close(null));
}
