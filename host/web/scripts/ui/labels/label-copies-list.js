// The labels window's list of the products in scope, each with its number
// of labels. Only the rows in view are drawn (a shop may print thousands);
// the list is one stop of Tab, and the arrow keys, Page Up/Down and
// Ctrl+Home/End move between its rows' fields. A number that cannot be
// read is said beside its field.

import { ownCopies, setOwnCopies } from '../../data/label-choices.js';
import { readCopies } from '../../core/labels/label-copies.js';
import { foldForSearch, foldQuery, foldedIncludes } from '../../core/text/text-fold.js';
import { esc, fmt } from '../../core/text/format.js';

const ROW = 34; // px, every row's height (labels.css)
const IN_VIEW = 6; // rows the list shows at once
const AHEAD = 4; // rows drawn beyond each edge of the view

const el = (id) => document.getElementById(id);

let products = [];
let shown = []; // indices into `products` the search leaves, in order
let active = 0; // the row (of `shown`) the list's Tab stop is on
let drawQueued = false;
const rows = new Map(); // row of `shown` -> its element
let folded = null; // each product's name and code, folded for the search
// How far the list is scrolled, kept from its scroll events: the rows are
// drawn without asking the page for its layout.
let scrolled = 0;

function everyText() {
  return el('labelCopies').value;
}

function textOf(p) {
  const own = ownCopies().get(p.id);
  return own === undefined ? everyText() : own;
}

function rowError(p) {
  const own = ownCopies().get(p.id);
  return own === undefined ? '' : readCopies(own, 0).error || '';
}

function rowMarkup(at) {
  const p = products[shown[at]];
  const error = rowError(p);
  const code = p.sku ? `<span class="copies-sku">${esc(p.sku)}</span>` : '';
  return `<span class="copies-name" title="${esc(p.name)}">${esc(p.name)}</span>${code}` +
    `<input type="text" class="copies-count" inputmode="numeric" autocomplete="off" tabindex="${at === active ? 0 : -1}"` +
    ` aria-label="${esc(`تعداد برچسب ${p.name}`)}" aria-describedby="labelCopyError${at}" aria-invalid="${error ? 'true' : 'false'}" value="${esc(textOf(p))}">` +
    `<span class="copies-error" id="labelCopyError${at}">${esc(error)}</span>`;
}

function makeRow(at) {
  const row = document.createElement('div');
  row.className = 'copies-row';
  row.setAttribute('role', 'listitem');
  row.setAttribute('aria-posinset', String(at + 1));
  row.setAttribute('aria-setsize', String(shown.length));
  row.dataset.at = String(at);
  row.style.top = `${at * ROW}px`;
  row.innerHTML = rowMarkup(at);
  return row;
}

// The rows in view (and the one holding the focus) drawn; the others removed.
function draw() {
  drawQueued = false;
  const list = el('labelCopiesList');
  const space = list.firstElementChild;
  space.style.height = `${shown.length * ROW}px`;
  const first = Math.max(0, Math.floor(scrolled / ROW) - AHEAD);
  const last = Math.min(shown.length - 1, Math.ceil(scrolled / ROW) + IN_VIEW + AHEAD);
  const focusedRow = document.activeElement && document.activeElement.closest('.copies-row');
  for (const [at, row] of rows) {
    if ((at < first || at > last) && row !== focusedRow) {
      row.remove();
      rows.delete(at);
    }
  }
  for (let at = first; at <= last; at++) {
    if (rows.has(at)) continue;
    const row = makeRow(at);
    rows.set(at, row);
    space.appendChild(row);
  }
  // Scrolled away from the Tab stop: Tab comes into the list where it shows.
  if (!rows.has(active) && shown.length) active = Math.min(last, Math.max(first, Math.round(scrolled / ROW)));
  for (const [at, row] of rows) row.querySelector('.copies-count').tabIndex = at === active ? 0 : -1;
  el('labelCopiesEmpty').hidden = shown.length > 0;
}

function scrollTo(top) {
  if (top === scrolled) return;
  scrolled = top;
  el('labelCopiesList').scrollTop = top;
}

function onScroll() {
  scrolled = el('labelCopiesList').scrollTop;
  if (drawQueued) return;
  drawQueued = true;
  requestAnimationFrame(draw);
}

function redrawAll() {
  for (const row of rows.values()) row.remove();
  rows.clear();
  draw();
}

function search() {
  const query = foldQuery(el('labelCopiesFind').value.trim());
  if (!query[0]) {
    shown = products.map((_, i) => i);
  } else {
    if (!folded) folded = products.map((p) => foldForSearch(`${p.name} ${p.sku || ''} ${p.barcode || ''}`));
    shown = [];
    for (let i = 0; i < products.length; i++) if (foldedIncludes(folded[i], query)) shown.push(i);
  }
  active = 0;
  scrollTo(0);
  el('labelCopiesFound').textContent = query[0] ? `${fmt(shown.length)} کالا یافت شد` : '';
  redrawAll();
}

// The products in scope, in print order; drawn anew when they are others.
export function showCopiesList(list) {
  const same = list.length === products.length && list.every((p, i) => p === products[i]);
  if (same) return;
  products = list;
  folded = null;
  search();
}

// The numbers changed from outside the list (the number for every product).
export function refreshCopiesList() {
  for (const [at, row] of rows) row.innerHTML = rowMarkup(at);
}

function rowField(at) {
  const row = rows.get(at);
  return row ? row.querySelector('.copies-count') : null;
}

// Moves the Tab stop and the focus to row `at`, scrolled into view.
function moveTo(at) {
  const target = Math.max(0, Math.min(shown.length - 1, at));
  const before = rowField(active);
  if (before) before.tabIndex = -1;
  active = target;
  if (target * ROW < scrolled) scrollTo(target * ROW);
  else if ((target + 1) * ROW > scrolled + IN_VIEW * ROW) scrollTo((target + 1 - IN_VIEW) * ROW);
  draw();
  const field = rowField(target);
  field.tabIndex = 0;
  field.focus();
  field.select();
}

function onKey(ev) {
  const field = ev.target.closest('.copies-count');
  if (!field || ev.altKey) return;
  const at = Number(field.closest('.copies-row').dataset.at);
  const page = IN_VIEW - 1;
  const moves = { ArrowDown: at + 1, ArrowUp: at - 1, PageDown: at + page, PageUp: at - page };
  let to = moves[ev.key];
  if (ev.ctrlKey && ev.key === 'Home') to = 0;
  if (ev.ctrlKey && ev.key === 'End') to = shown.length - 1;
  if (to === undefined) return;
  ev.preventDefault();
  moveTo(to);
}

function onInput(ev) {
  const field = ev.target.closest('.copies-count');
  if (!field) return;
  const row = field.closest('.copies-row');
  const p = products[shown[Number(row.dataset.at)]];
  setOwnCopies(p.id, field.value);
  const error = rowError(p);
  row.querySelector('.copies-error').textContent = error;
  field.setAttribute('aria-invalid', error ? 'true' : 'false');
}

// A field taken by the pointer becomes the list's Tab stop.
function onFocus(ev) {
  const field = ev.target.closest('.copies-count');
  if (!field) return;
  const at = Number(field.closest('.copies-row').dataset.at);
  if (at === active) return;
  const before = rowField(active);
  if (before) before.tabIndex = -1;
  active = at;
  field.tabIndex = 0;
}

export function wireCopiesList() {
  const list = el('labelCopiesList');
  list.style.height = `${IN_VIEW * ROW}px`;
  list.addEventListener('scroll', onScroll);
  list.addEventListener('keydown', onKey);
  list.addEventListener('input', onInput);
  list.addEventListener('focusin', onFocus);
  el('labelCopiesFind').addEventListener('input', search);
}
