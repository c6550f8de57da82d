// Drawing the list's rows.
//
// The rows sit in table bodies ("chunks") of LIST_CHUNK_ROWS rows each. A
// refresh works out what every chunk must show, draws at once the chunks in
// or near view, and draws the others in idle moments after the frame (or
// sooner, when scrolling brings one near). Until every chunk is drawn the
// table carries aria-busy="true". A drawn chunk off screen also skips style,
// layout and paint (content-visibility), so a long list costs little beyond
// the rows in view, both at start-up and on a keystroke.
//
// Rows already drawn are kept per product and reused while everything they
// show is unchanged: only new or changed rows are parsed.

import { filtered } from '../../data/store.js';
import { esc, fmt } from '../../core/text/format.js';
import { AVAILABLE, CALL_FOR_PRICE, callsForPrice, groupLabel, linkWrap } from '../../core/product/product.js';
import { appSettings, displayMoney } from '../../data/settings.js';
import { updateCurrencyUI } from '../app/chrome.js';
import { listWatchThumb, listWatchChunk, listUnwatchChunk, listChunkDrawn } from './list-pictures.js';
import { selecting, isSelected } from '../../data/selection.js';
import { pictureVersion } from '../../data/pictures.js';
import { descBoxMarkup, wireDescBoxes } from './list-desc-boxes.js';
import { isDescriptionHeld } from '../../data/description-saves.js';

const LIST_CHUNK_ROWS = 25;
const LIST_NEAR_VIEW = 400;           // px above and below the visible part drawn at once
const LIST_PRODUCT_ROW_HEIGHT = 49;   // size guesses for chunks not drawn yet
const LIST_HEADER_ROW_HEIGHT = 30;
const LIST_IDLE_SLICE_MS = 12;        // longest stretch of idle drawing, so typing stays quick
const LIST_LAY_OUT_AHEAD = 2500;      // px above and below the visible part laid out ahead while scrolling

const listDrawnRows = new WeakMap(); // product -> { tr, number, shown }
let listDrawnHeaders = new Map();    // "label\n<run>" -> { tr, count }
// Each chunk: its body, the rows it must show (descriptors) and the rows it
// shows now (null before its first drawing).
let listChunks = [];
const listChunkOfBody = new WeakMap(); // body -> chunk
// Bodies a shorter list no longer needs: hidden at once, taken out of the
// document in idle moments (taking out thousands of rows at once would hold
// up the keystroke that shortened the list). They are hidden by
// content-visibility, which keeps their rows' boxes, rather than by display,
// which would tear the boxes down on the keystroke and build them again when
// a wider search brings the body back. (A browser without content-visibility
// hides them by display.)
const listLeavingBodies = [];
const LIST_HIDING_KEEPS_BOXES = typeof CSS !== 'undefined' && CSS.supports('content-visibility', 'hidden');

function listHideLeaving(body) {
  if (LIST_HIDING_KEEPS_BOXES) {
    body.style.contentVisibility = 'hidden';
    body.style.containIntrinsicSize = '0px 0px';
  } else {
    body.style.display = 'none';
  }
}

function listShowAgain(body) {
  body.style.contentVisibility = '';
  body.style.display = '';
}

let listIdleQueued = false;

function listPictureCell(p) {
  const inner = p.imageData
    ? `<img class="thumb" alt="${esc(p.name)}" decoding="async">`
    : '<div class="placeholder">بدون عکس</div>';
  return linkWrap(p, inner, '');
}

// With selection on, the row-number cell carries the row's tick box (after
// the number, whose text node a refresh renumbers in place).
function listTick(ticked) {
  return `<input type="checkbox" class="row-tick" aria-label="انتخاب"${ticked ? ' checked' : ''}>`;
}

function listProductRow(p, number) {
  const statusClass = p.status === AVAILABLE ? 'ok' : callsForPrice(p) ? 'call' : 'no';
  const ticked = selecting && isSelected(p);
  return `<tr class="product-row${ticked ? ' selected' : ''}">` +
    `<td class="num">${number}${selecting ? listTick(ticked) : ''}</td>` +
    `<td class="pic">${listPictureCell(p)}</td>` +
    `<td class="sku">${esc(p.sku)}</td>` +
    `<td class="name">${linkWrap(p, esc(p.name), 'product-link')}</td>` +
    `<td class="desc">${descBoxMarkup(p)}</td>` +
    `<td class="price">${callsForPrice(p) ? CALL_FOR_PRICE : displayMoney(p.price)}</td>` +
    `<td><span class="badge ${statusClass}">${esc(p.status)}</span></td>` +
    '<td class="actions"><button type="button" class="btn small" data-action="edit">ویرایش</button>' +
    '<button type="button" class="btn small danger" data-action="remove">حذف</button></td>' +
    '</tr>';
}

function listCategoryCount(count) {
  return `(${fmt(count)} کالا)`;
}

function listCategoryRow(label, count) {
  return `<tr class="category-row"><td colspan="8">${esc(label)} ` +
    `<span class="cat-count">${listCategoryCount(count)}</span></td></tr>`;
}

const LIST_EMPTY_ROW = '<tr class="empty-row"><td colspan="8">کالایی یافت نشد.</td></tr>';

// Everything a product row shows: a row is redrawn when any of it changes.
// The last is its tick (null with selection off).
const LIST_ROW_SHOWS = [
  (p) => p.id, (p) => p.imageData, (p) => pictureVersion(p.id), (p) => p.name, (p) => p.url, (p) => p.sku,
  (p) => p.description, (p) => isDescriptionHeld(p.id), (p) => p.price, (p) => p.status, () => appSettings.currency,
  (p) => (selecting ? isSelected(p) : null),
];
const LIST_TICK_AT = LIST_ROW_SHOWS.length - 1;

// What a row drawn now for p shows, kept with the row.
function listRowContent(p) {
  return LIST_ROW_SHOWS.map((show) => show(p));
}

// Whether a row drawn with `content` still shows p as it is (compared in
// place: a refresh of a long list makes no copy per row).
function listRowCurrent(content, p) {
  for (let i = 0; i < LIST_ROW_SHOWS.length; i++) if (content[i] !== LIST_ROW_SHOWS[i](p)) return false;
  return true;
}

// The rows of the whole list in order, as descriptors: { p, number } for a
// product (and `tr`, the row placed for it, once its chunk is drawn),
// { key, label, count } for a category heading (one per run of the same
// category, with the category's full count), { empty: true } for the
// "nothing found" row.
function listWantedRows() {
  const groupCounts = new Map();
  for (const p of filtered) {
    const label = groupLabel(p);
    groupCounts.set(label, (groupCounts.get(label) || 0) + 1);
  }
  const rows = [];
  const runs = new Map();
  let lastLabel = null;
  filtered.forEach((p, i) => {
    const label = groupLabel(p);
    if (label !== lastLabel) {
      const run = (runs.get(label) || 0) + 1;
      runs.set(label, run);
      rows.push({ key: label + '\n' + run, label, count: groupCounts.get(label) });
      lastLabel = label;
    }
    rows.push({ p, number: i + 1 });
  });
  if (!rows.length) rows.push({ empty: true });
  return { rows, categoryCount: groupCounts.size };
}

// Whether row `b` as drawn still stands for `a`: the same product, number
// and kept row, which still shows the product as it is.
function listSameRow(a, b) {
  if (a.p || b.p) {
    if (a.p !== b.p || a.number !== b.number) return false;
    const kept = listDrawnRows.get(a.p);
    return kept !== undefined && kept.tr === b.tr && listRowCurrent(kept.shown, a.p);
  }
  return a.key === b.key && a.count === b.count && !a.empty === !b.empty;
}

function listChunkStale(chunk) {
  const { want, shown } = chunk;
  if (!shown || shown.length !== want.length) return true;
  for (let i = 0; i < want.length; i++) if (!listSameRow(want[i], shown[i])) return true;
  return false;
}

function listGuessHeight(rows) {
  let h = 0;
  for (const d of rows) h += d.p ? LIST_PRODUCT_ROW_HEIGHT : LIST_HEADER_ROW_HEIGHT;
  return h;
}

// Gives every chunk the rows it must show; chunks left over go.
function listAssignChunks(table, rows) {
  const needed = Math.ceil(rows.length / LIST_CHUNK_ROWS);
  for (let k = 0; k < needed; k++) {
    const want = rows.slice(k * LIST_CHUNK_ROWS, (k + 1) * LIST_CHUNK_ROWS);
    let chunk = listChunks[k];
    if (!chunk && listLeavingBodies.length) {
      // A body still leaving comes back (the next in document order), its
      // rows as they were: redrawing it moves only the rows that differ.
      const body = listLeavingBodies.shift();
      listShowAgain(body);
      chunk = listChunks[k] = { body, want, shown: [], stale: true };
      listChunkOfBody.set(body, chunk);
    } else if (!chunk) {
      const body = document.createElement('tbody');
      body.className = 'chunk';
      table.appendChild(body);
      listWatchChunk(body);
      chunk = listChunks[k] = { body, want, shown: null, stale: true };
      listChunkOfBody.set(body, chunk);
    }
    chunk.want = want;
    chunk.stale = listChunkStale(chunk);
    if (chunk.stale) {
      const height = listGuessHeight(want);
      const size = `auto ${height}px`;
      if (chunk.body.style.containIntrinsicSize !== size) chunk.body.style.containIntrinsicSize = size;
      // An empty body has no size of its own: hold its place until drawn.
      if (!chunk.shown) chunk.body.style.height = height + 'px';
    }
  }
  // Those leaving now stand before those that left earlier.
  const leaving = listChunks.slice(needed).map((chunk) => chunk.body);
  for (const body of leaving) {
    listHideLeaving(body);
    listChunkOfBody.delete(body);
  }
  listLeavingBodies.unshift(...leaving);
  listChunks.length = needed;
  // Headings no longer in the list are not kept.
  const wantedKeys = new Set(rows.filter((d) => d.key).map((d) => d.key));
  for (const key of [...listDrawnHeaders.keys()]) if (!wantedKeys.has(key)) listDrawnHeaders.delete(key);
}

// The kept row for a descriptor, brought up to date, or null when it must be parsed.
function listKeptRow(d) {
  if (d.p) {
    const kept = listDrawnRows.get(d.p);
    if (!kept || !listRowCurrent(kept.shown, d.p)) return null;
    if (kept.number !== d.number) {
      kept.tr.firstChild.firstChild.data = String(d.number); // the text node itself: cheaper than replacing it
      kept.number = d.number;
    }
    return kept.tr;
  }
  const kept = d.key && listDrawnHeaders.get(d.key);
  if (!kept) return null;
  if (kept.count !== d.count) {
    kept.tr.querySelector('.cat-count').textContent = listCategoryCount(d.count);
    kept.count = d.count;
  }
  return kept.tr;
}

function listRowMarkup(d) {
  if (d.p) return listProductRow(d.p, d.number);
  return d.empty ? LIST_EMPTY_ROW : listCategoryRow(d.label, d.count);
}

// Draws the given chunks, parsing all their new rows in one go.
function listDrawChunks(chunks) {
  const pieces = [];
  const fresh = [];
  const plans = chunks.map((chunk) => chunk.want.map((d) => {
    const tr = listKeptRow(d);
    if (!tr) {
      pieces.push(listRowMarkup(d));
      fresh.push(d);
    } else if (tr.parentNode && tr.parentNode !== chunk.body) {
      // Taken from a chunk still waiting for its own drawing, which no
      // longer shows what it did.
      const other = listChunkOfBody.get(tr.parentNode);
      if (other) {
        other.shown = [];
        other.stale = true;
      }
    }
    return tr;
  }));
  // Parsed in a detached body of this document, so the rows need no adopting.
  const parsed = document.createElement('tbody');
  parsed.innerHTML = pieces.join('');
  const newRows = Array.from(parsed.children);
  fresh.forEach((d, i) => {
    const tr = newRows[i];
    if (d.p) {
      listDrawnRows.set(d.p, { tr, number: d.number, shown: listRowContent(d.p) });
      if (d.p.imageData) listWatchThumb(tr.querySelector('img.thumb'), d.p);
    } else if (d.key) {
      listDrawnHeaders.set(d.key, { tr, count: d.count });
    }
  });
  let next = 0;
  chunks.forEach((chunk, k) => {
    const trs = plans[k].map((tr) => tr || newRows[next++]);
    chunk.want.forEach((d, i) => { d.tr = trs[i]; });
    listPlaceRows(chunk.body, trs);
    listChunkDrawn(chunk.body);
    chunk.shown = chunk.want;
    chunk.stale = false;
    chunk.body.style.height = '';
    listLaidOut.delete(chunk.body);
  });
}

function listDrawStale(chunks) {
  const stale = chunks.filter((chunk) => chunk.stale);
  if (stale.length) listDrawChunks(stale);
}

// Makes the children of `body` exactly `rows`, in order, touching as few
// nodes as it can: a narrower search only removes rows, a wider one only
// inserts them.
function listPlaceRows(body, rows) {
  const wanted = new Set(rows);
  let current = body.firstChild;
  let pending = null; // rows to insert before `current`, gathered to insert at once
  const flush = () => {
    if (pending) body.insertBefore(pending, current);
    pending = null;
  };
  for (const tr of rows) {
    while (current && current !== tr && !wanted.has(current)) {
      const next = current.nextSibling;
      current.remove();
      current = next;
    }
    if (current === tr) {
      flush();
      current = current.nextSibling;
    } else {
      (pending || (pending = document.createDocumentFragment())).appendChild(tr);
    }
  }
  flush();
  while (current) {
    const next = current.nextSibling;
    current.remove();
    current = next;
  }
}

// The chunks within LIST_NEAR_VIEW of the scrolling box's visible part. The
// chunks stand in order, so a binary search finds the first one.
function listChunksNearView(margin = LIST_NEAR_VIEW) {
  const box = document.querySelector('.table-box');
  if (!box || !listChunks.length) return [];
  const view = box.getBoundingClientRect();
  const top = view.top - margin;
  const bottom = view.bottom + margin;
  let lo = 0;
  let hi = listChunks.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (listChunks[mid].body.getBoundingClientRect().bottom < top) lo = mid + 1;
    else hi = mid;
  }
  const near = [];
  for (let k = lo; k < listChunks.length; k++) {
    if (listChunks[k].body.getBoundingClientRect().top > bottom) break;
    near.push(listChunks[k]);
  }
  return near;
}

// Drawing a chunk changes the heights below it, so the second look catches
// chunks that came into view through the first.
function listDrawNearView() {
  for (let pass = 0; pass < 2; pass++) listDrawStale(listChunksNearView());
}

function listHasStale() {
  return listChunks.some((chunk) => chunk.stale);
}

function listIdleDraw(deadline) {
  listIdleQueued = false;
  const end = performance.now() + Math.min(LIST_IDLE_SLICE_MS, Math.max(1, deadline.timeRemaining()));
  for (const chunk of listChunks) {
    if (!chunk.stale) continue;
    listDrawChunks([chunk]);
    if (performance.now() >= end) break;
  }
  // Leaving bodies go once every chunk is drawn: until then their rows may
  // still be wanted elsewhere.
  if (!listHasStale()) {
    while (listLeavingBodies.length && performance.now() < end) {
      const body = listLeavingBodies.pop();
      body.remove();
      listUnwatchChunk(body);
    }
  }
  listQueueIdleDrawing();
}

function listQueueIdleDrawing() {
  const table = document.getElementById('rows');
  if (!listHasStale() && !listLeavingBodies.length) {
    table.removeAttribute('aria-busy');
    return;
  }
  table.setAttribute('aria-busy', 'true');
  if (listIdleQueued) return;
  listIdleQueued = true;
  if (window.requestIdleCallback) requestIdleCallback(listIdleDraw, { timeout: 200 });
  else setTimeout(() => listIdleDraw({ timeRemaining: () => LIST_IDLE_SLICE_MS }), 0);
}

// A chunk off screen is neither styled nor laid out (content-visibility), so
// the browser does all of it in the frame that scrolls the chunk into view:
// 15-40 ms for 25 rows on a slow machine, on top of painting them.
// While the list is scrolled, the chunks ahead are therefore laid out in
// idle moments, one per moment; asking for a row's box makes the browser lay
// out its whole chunk, and the chunk keeps that layout while off screen, so
// coming into view leaves it only to be painted.
const listLaidOut = new WeakSet(); // bodies laid out since their last drawing
let listLayingOutQueued = false;

// A chunk well away from view is laid out in two steps, each about half as
// long: first with the rows of its second half held back (content-visibility
// of their own, which leaves them out of the layout), then with them
// released. (Nearer, the held rows could show the chunk shorter for a moment.)
let listHeldRows = [];

function listFarFromView(body) {
  const view = document.querySelector('.table-box').getBoundingClientRect();
  const at = body.getBoundingClientRect();
  return at.top > view.bottom + view.height || at.bottom < view.top - view.height;
}

function listLayOutAhead() {
  listLayingOutQueued = false;
  if (listHeldRows.length) {
    const held = listHeldRows;
    listHeldRows = [];
    for (const tr of held) tr.style.removeProperty('content-visibility');
    const last = held[held.length - 1];
    if (last.isConnected) last.getBoundingClientRect();
    listQueueLayingOut();
    return;
  }
  const chunk = listChunksNearView(LIST_LAY_OUT_AHEAD).find((c) => !c.stale && !listLaidOut.has(c.body));
  if (!chunk) return;
  listLaidOut.add(chunk.body);
  const rows = Array.from(chunk.body.children);
  if (!rows.length) return;
  if (listFarFromView(chunk.body)) {
    listHeldRows = rows.slice(Math.ceil(rows.length / 2));
    for (const tr of listHeldRows) tr.style.contentVisibility = 'auto';
  }
  rows[0].getBoundingClientRect();
  listQueueLayingOut();
}

function listQueueLayingOut() {
  if (listLayingOutQueued || !window.requestIdleCallback) return;
  listLayingOutQueued = true;
  requestIdleCallback(listLayOutAhead, { timeout: 300 });
}

// Ticks or unticks a product's drawn row in place, without drawing it again.
export function listShowTick(p, on) {
  const kept = listDrawnRows.get(p);
  const box = kept && kept.tr.querySelector('input.row-tick');
  if (!box) return; // not drawn with a box: its next drawing shows the tick
  box.checked = on;
  kept.tr.classList.toggle('selected', on);
  kept.shown[LIST_TICK_AT] = on;
}

// The heading's box ticks every shown product: ticked when all are,
// half-ticked when some are.
export function listShowSelectAll() {
  const box = document.getElementById('selectShown');
  if (!box) return;
  if (box.hidden === selecting) box.hidden = !selecting;
  if (!selecting) return;
  let ticked = 0;
  for (const p of filtered) if (isSelected(p)) ticked++;
  box.checked = ticked > 0 && ticked === filtered.length;
  box.indeterminate = ticked > 0 && ticked < filtered.length;
}

export function render() {
  const { rows, categoryCount } = listWantedRows();
  const table = document.getElementById('rows');
  listAssignChunks(table, rows);
  listDrawNearView();
  listQueueIdleDrawing();
  let available = 0;
  let calls = 0;
  for (const p of filtered) {
    if (p.status === AVAILABLE) available++;
    else if (callsForPrice(p)) calls++;
  }
  document.getElementById('count').textContent = fmt(filtered.length);
  document.getElementById('categoryCount').textContent = fmt(categoryCount);
  document.getElementById('available').textContent = fmt(available);
  document.getElementById('unavailable').textContent = fmt(filtered.length - available - calls);
  listShowSelectAll();
  if (listRenderWatcher) listRenderWatcher();
  updateCurrencyUI();
}

// Called after every drawing of the list (the selection's bar counts what
// still exists).
let listRenderWatcher = null;

export function listWatchRender(watcher) {
  listRenderWatcher = watcher;
}

// Scrolling (or a taller window) towards chunks not drawn yet draws them
// before the frame shows.
function listDrawOnScroll() {
  if (listHasStale()) listDrawNearView();
  listQueueLayingOut();
}

// A copy of the page saved with its table drawn (the full program backup)
// starts from an empty table: the rows always come from the data.
export function wireListRows() {
  document.getElementById('rows').replaceChildren();
  document.getElementById('rows').removeAttribute('aria-busy');
  const descBoxes = wireDescBoxes(document.getElementById('rows'));
  document.querySelector('.table-box').addEventListener('scroll', listDrawOnScroll, { passive: true });
  window.addEventListener('resize', listDrawOnScroll);
  return descBoxes;
}
