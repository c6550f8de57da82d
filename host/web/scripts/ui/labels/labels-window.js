// The window "چاپ برچسب قیمت": the ticked products (or the list's when none
// is ticked), the label stock, what a label shows, the number of labels of
// every product and of each one, the first free place of the sheet; what
// does not fit the label size, a preview of the first sheet, and the print
// window, which is also the way to a PDF.

import { appSettings } from '../../data/settings.js';
import { readLabelChoices, keepLabelChoices, ownCopies, clearOwnCopies } from '../../data/label-choices.js';
import {
  LABEL_LAYOUTS, CUSTOM_LAYOUT, CUSTOM_FIELDS, CUSTOM_DEFAULTS, customLayout, layoutById, labelsPerPage,
} from '../../core/labels/label-layouts.js';
import { LABEL_FIELDS, DEFAULT_LABEL_FIELDS } from '../../core/labels/label-fields.js';
import { labelsDocument, solarDateText } from '../../core/labels/label-markup.js';
import { droppedFields } from '../../core/labels/label-fit.js';
import {
  readCopies, labelCounts, countsProblemText, countsTotalText, MAX_COPIES, MAX_LABELS,
} from '../../core/labels/label-copies.js';
import {
  labelScopeText, missingBarcodeText, droppedText, readWholeNumber,
} from '../../core/labels/label-counts-text.js';
import { toPersianDigits } from '../../core/text/persian-digits.js';
import { esc } from '../../core/text/format.js';
import { openDialog, closeDialog, dialogIsOpen } from '../app/dialogs.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { tickedOrShown } from '../outputs/output-scope.js';
import { productCodes } from './label-codes.js';
import { showCopiesList, refreshCopiesList, wireCopiesList } from './label-copies-list.js';
import { makeCodesAhead, stopCodesAhead } from './codes-ahead.js';

const PREVIEW_PIXELS_PER_MM = 96 / 25.4;

const el = (id) => document.getElementById(id);
let previewQueued = false;

// A number field's own line under it: why what it holds cannot be used.
function fieldProblem(id, text) {
  const line = el(id + 'Error');
  if (line.textContent !== text) line.textContent = text;
  line.hidden = !text;
  el(id).setAttribute('aria-invalid', text ? 'true' : 'false');
}

// The controls' values, as they are kept for the next opening.
function typedChoices() {
  const custom = {};
  for (const f of CUSTOM_FIELDS) custom[f.key] = el('labelCustom_' + f.key).value;
  const fields = {};
  for (const f of LABEL_FIELDS) fields[f.key] = el('labelField_' + f.key).checked;
  return { layoutId: el('labelLayout').value, custom, fields, copies: el('labelCopies').value, start: el('labelStart').value };
}

// The window's choices as typed: { chosen, layout, fields, copies, start,
// error }; `error` names the first that cannot be used, and what could not
// be read is left out.
function readChoices() {
  const chosen = typedChoices();
  const { layoutId, fields } = chosen;
  const read = { chosen, fields, layout: layoutById(layoutId), error: '' };
  if (layoutId === CUSTOM_LAYOUT) {
    const size = customLayout(chosen.custom);
    read.layout = size.layout || null;
    read.error = size.error || '';
  }
  const copies = readCopies(chosen.copies, 1);
  fieldProblem('labelCopies', copies.error || '');
  read.copies = copies.count;
  if (copies.error && !read.error) {
    read.error = `تعداد برچسب از هر کالا باید عددی از ۱ تا ${toPersianDigits(MAX_COPIES)} باشد: «${chosen.copies}»`;
  }
  const places = read.layout ? labelsPerPage(read.layout) : 0;
  // A label printer's page holds one label: there is no place to choose.
  el('labelStart').disabled = places === 1;
  read.start = places === 1 ? 0 : readWholeNumber(chosen.start, 1, places) - 1;
  const startWrong = places > 1 && Number.isNaN(read.start);
  fieldProblem('labelStart', startWrong ? `باید از ۱ تا ${toPersianDigits(places)} باشد` : '');
  if (startWrong && !read.error) read.error = `شماره خانه شروع باید از ۱ تا ${toPersianDigits(places)} باشد: «${chosen.start}»`;
  return read;
}

// The labels in print order, each product's copies together, its codes made
// once; at most `limit` labels.
export function labelsOf(list, fields, counts, limit = Infinity) {
  const labels = [];
  for (let i = 0; i < list.length && labels.length < limit; i++) {
    if (!counts[i]) continue;
    const product = list[i];
    const codes = productCodes(product, { barcode: fields.barcode, qr: fields.qr });
    for (let c = 0; c < counts[i] && labels.length < limit; c++) labels.push({ product, codes });
  }
  return labels;
}

// The products that get labels, as far as one print holds.
function printedProducts(list, counts) {
  const printed = [];
  let labels = 0;
  for (let i = 0; i < list.length && labels < MAX_LABELS; i++) {
    if (!counts[i]) continue;
    printed.push(list[i]);
    labels += counts[i];
  }
  return printed;
}

function documentOptions(read, extra = {}) {
  return { layout: read.layout, fields: read.fields, start: read.start, settings: appSettings, dateText: solarDateText(new Date()), ...extra };
}

function showError(text) {
  showLine('labelsError', text || '');
  el('labelsPrint').disabled = !!text;
}

// A line of the window, rewritten only when it says something new (each
// is a live region, read out at every change).
function showLine(id, text) {
  if (el(id).textContent !== text) el(id).textContent = text;
  el(id).hidden = !text;
}

// Without drawing any barcode: only the codes are looked at.
function countMissing(list) {
  const missing = { none: 0, unprintable: 0 };
  for (const p of list) {
    const why = productCodes(p, { barcode: false, qr: false }).missing;
    if (why) missing[why]++;
  }
  return missing;
}

// The scope line, the products' numbers of labels, what does not fit, the
// barcode count and the first sheet's preview.
function showPreview() {
  previewQueued = false;
  if (!dialogIsOpen('labelsModal')) return;
  // The one look at the layout, before anything below changes it.
  const frameWidth = el('labelsPreview').clientWidth;
  const read = readChoices();
  el('labelCustom').hidden = el('labelLayout').value !== CUSTOM_LAYOUT;
  const scope = tickedOrShown();
  showLine('labelsScope', labelScopeText({ ...scope, count: scope.list.length }));
  showCopiesList(scope.list);
  const counts = read.copies ? labelCounts(scope.list, read.copies, ownCopies()) : null;
  showLine('labelCopiesTotal', counts && !counts.problems.length ? countsTotalText(counts) : '');
  const printed = counts ? scope.list.filter((_, i) => counts.counts[i] !== 0) : scope.list;
  showLine('labelsMissing', read.fields.barcode ? missingBarcodeText(countMissing(printed)) : '');
  showLine('labelsFit', read.layout
    ? droppedText(droppedFields(printed, documentOptions(read)), printed.length, read.fields, appSettings.storeName)
    : '');
  const problem = read.error || (scope.list.length ? countsProblemText(counts, scope.list, ownCopies()) : 'کالایی برای چاپ برچسب نیست');
  showError(problem);
  if (read.error) {
    el('labelsPreview').srcdoc = '';
    return;
  }
  const firstSheet = labelsPerPage(read.layout) - read.start;
  const labels = labelsOf(scope.list, read.fields, counts.counts, firstSheet);
  makeCodesAhead(printedProducts(scope.list, counts.counts), read.fields);
  const zoom = Math.min(1.6, (frameWidth - 24) / (read.layout.pageWidth * PREVIEW_PIXELS_PER_MM));
  el('labelsPreview').srcdoc = labelsDocument(labels, documentOptions(read, {
    preview: true, emptySlots: true, pages: 1, extraStyle: `html{zoom:${zoom > 0 ? zoom.toFixed(3) : 1}}`,
  }));
}

// Kept at the change itself: the window may close before the redraw.
function choicesChanged() {
  keepLabelChoices(typedChoices());
  if (previewQueued) return;
  previewQueued = true;
  requestAnimationFrame(showPreview);
}

// The whole print document for the window's choices, or null when they cannot be used.
export function labelsPrintDocument() {
  const read = readChoices();
  if (read.error) return null;
  const { list } = tickedOrShown();
  const counts = labelCounts(list, read.copies, ownCopies());
  if (countsProblemText(counts, list, ownCopies())) return null;
  return labelsDocument(labelsOf(list, read.fields, counts.counts), documentOptions(read));
}

// The window is opened at the press (a pop-up opened later is blocked).
function printLabels() {
  const html = labelsPrintDocument();
  if (!html) return;
  const win = window.open('about:blank', '_blank');
  if (!win) {
    alert('Pop-up مرورگر را فعال کنید.');
    return;
  }
  win.document.write(html);
  win.document.close();
  win.focus();
}

export function openLabelsWindow() {
  openDialog('labelsModal', { focus: 'labelLayout', onEscape: closeLabelsWindow });
  showPreview();
}

function closeLabelsWindow() {
  stopCodesAhead();
  closeDialog('labelsModal');
}

// The controls, filled with the last choices.
function buildControls(kept) {
  const layout = el('labelLayout');
  layout.innerHTML = LABEL_LAYOUTS.map((l) => `<option value="${l.id}">${esc(l.name)}</option>`).join('') +
    `<option value="${CUSTOM_LAYOUT}">اندازه دلخواه…</option>`;
  layout.value = kept.layoutId && (layoutById(kept.layoutId) || kept.layoutId === CUSTOM_LAYOUT) ? kept.layoutId : 'a4-3x8';
  const custom = { ...CUSTOM_DEFAULTS, ...(kept.custom || {}) };
  el('labelCustom').insertAdjacentHTML('beforeend', CUSTOM_FIELDS.map((f) =>
    `<label>${esc(f.label)}<input type="text" id="labelCustom_${f.key}" inputmode="decimal" autocomplete="off" value="${esc(custom[f.key])}"></label>`).join(''));
  const fields = { ...DEFAULT_LABEL_FIELDS, ...(kept.fields || {}) };
  el('labelFields').insertAdjacentHTML('beforeend', LABEL_FIELDS.map((f) =>
    `<label class="check"><input type="checkbox" id="labelField_${f.key}" ${fields[f.key] ? 'checked' : ''}> ${esc(f.label)}</label>`).join(''));
  if (kept.copies) el('labelCopies').value = kept.copies;
}

export function wireLabels() {
  buildControls(readLabelChoices());
  wireCopiesList();
  const modal = el('labelsModal');
  modal.addEventListener('input', choicesChanged);
  modal.addEventListener('change', choicesChanged);
  // The number for every product stands for each of them again.
  el('labelCopies').addEventListener('input', () => {
    clearOwnCopies();
    refreshCopiesList();
  });
  closeOnBackdrop('labelsModal', closeLabelsWindow);
  el('labelsPrint').addEventListener('click', printLabels);
  el('labelsClose').addEventListener('click', closeLabelsWindow);
  el('openLabels').addEventListener('click', openLabelsWindow);
  el('selectionLabels').addEventListener('click', openLabelsWindow);
}
