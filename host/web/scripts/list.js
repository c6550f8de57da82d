// The product list: search, filters and sort build the visible list, which
// the rows module draws; the inline description editing of the rows.

import { products, filtered, setFiltered } from './store.js';
import { esc, nowIso } from './format.js';
import { sortByTexts } from './text-order.js';
import { AVAILABLE } from './product.js';
import { categories, saveOne } from './storage.js';
import { showLastChange } from './chrome.js';
import { render } from './list-rows.js';
import { descCurrentBox } from './list-desc-boxes.js';
import { foldForSearch, foldQuery, foldedIncludes } from './text-fold.js';
import { errorText } from './error-text.js';
import { showOutputScope } from './output-scope.js';

const LIST_DESCRIPTION_SAVE_DELAY = 450;
const LIST_SAVED_MARK_TIME = 900;

const listDefaultCollator = new Intl.Collator();

function listPriceOf(p) {
  return Number(p.price) || 0;
}

// Each order makes a sorted copy; texts sort by their collation ranks.
const LIST_ORDERS = {
  category: (list) => sortByTexts(list, [(p) => p.category, (p) => p.name]),
  name: (list) => sortByTexts(list, [(p) => p.name]),
  priceAsc: (list) => list.slice().sort((a, b) => listPriceOf(a) - listPriceOf(b)),
  priceDesc: (list) => list.slice().sort((a, b) => listPriceOf(b) - listPriceOf(a)),
  updated: (list) => list.slice().sort((a, b) => {
    if (!a.updatedAt || !b.updatedAt) return (a.updatedAt ? 0 : 1) - (b.updatedAt ? 0 : 1);
    return listDefaultCollator.compare(String(b.updatedAt), String(a.updatedAt));
  }),
};

// Folded search text per product, remade only when one of its fields
// changed; checked field by field, so a keystroke folds the query alone and
// allocates nothing per product.
const listSearchTexts = new WeakMap(); // product -> { name, sku, category, description, text }

function listSearchText(p) {
  const known = listSearchTexts.get(p);
  if (known && known.name === p.name && known.sku === p.sku && known.category === p.category &&
      known.description === p.description) return known.text;
  const text = foldForSearch([p.name, p.sku, p.category, p.description].map((v) => (v == null ? '' : String(v))).join(' '));
  listSearchTexts.set(p, { name: p.name, sku: p.sku, category: p.category, description: p.description, text });
  return text;
}

// The whole product list in each order asked for, kept between refreshes
// while the same products sit in the same places with the same sort fields:
// the visible list is then this order filtered, with no sorting on a
// keystroke, and going back to an order used before sorts nothing either.
// (The sorts are stable, and filtering keeps order, so this equals sorting
// the filtered products.)
let listSortedOrders = null; // { items, fields, orders: mode -> order }
const LIST_SORT_FIELDS = 4;

function listWriteSortFields(p, fields, at) {
  fields[at] = p.category;
  fields[at + 1] = p.name;
  fields[at + 2] = p.price;
  fields[at + 3] = p.updatedAt;
}

function listSameSortFields(p, fields, at) {
  return fields[at] === p.category && fields[at + 1] === p.name && fields[at + 2] === p.price && fields[at + 3] === p.updatedAt;
}

function listOrdersStillHold(known) {
  return known && known.items.length === products.length &&
    products.every((p, i) => p === known.items[i] && listSameSortFields(p, known.fields, i * LIST_SORT_FIELDS));
}

function listSortedProducts(mode) {
  if (!listOrdersStillHold(listSortedOrders)) {
    const fields = new Array(products.length * LIST_SORT_FIELDS);
    products.forEach((p, i) => listWriteSortFields(p, fields, i * LIST_SORT_FIELDS));
    listSortedOrders = { items: products.slice(), fields, orders: new Map() };
  }
  const orders = listSortedOrders.orders;
  const sort = LIST_ORDERS[mode] ? mode : 'category';
  if (!orders.has(sort)) orders.set(sort, LIST_ORDERS[sort](products));
  return orders.get(sort);
}

export function apply() {
  const q = foldQuery(document.getElementById('q').value);
  const anyText = q[0] === '';
  const cat = document.getElementById('cat').value;
  const st = document.getElementById('st').value;
  setFiltered(listSortedProducts(document.getElementById('sortBy').value).filter((p) =>
    (anyText || foldedIncludes(listSearchText(p), q)) &&
    (!cat || p.category === cat) &&
    (!st || p.status === st)));
  render();
  showOutputScope();
}

function listFillSelect(select, names, keepValue, firstOption) {
  select.innerHTML = firstOption + names.map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
  if (names.includes(keepValue)) select.value = keepValue;
  else select.selectedIndex = 0;
}

export function fillCats() {
  const names = categories();
  const filter = document.getElementById('cat');
  listFillSelect(filter, names, filter.value, '<option value="">همه دسته‌ها</option>');
  const editorSelect = document.getElementById('eCat');
  if (editorSelect) listFillSelect(editorSelect, names, editorSelect.value, '');
}

// Inline description editing: the text goes into memory at once and is
// written 450 ms after the last keystroke, one timer per product; pending
// saves are written at once when the page is hidden or the data are handed
// to another window (flushDescriptionSaves).
const listDescriptionTimers = new Map(); // id -> { timer, save, product }

export function queueDescriptionSave(id, el) {
  const product = products.find((p) => p.id === id);
  if (!product) return;
  product.description = el.value;
  cancelDescriptionSave(id);
  const save = () => {
    listDescriptionTimers.delete(id);
    // A product removed, or a list replaced by restore or clearing, must not
    // come back through a late save.
    if (!products.includes(product)) return Promise.resolve(false);
    product.updatedAt = nowIso();
    return saveOne(product).then(() => {
      const shown = descCurrentBox(el);
      if (shown) {
        shown.classList.add('saved');
        setTimeout(() => {
          const still = descCurrentBox(shown);
          if (still) still.classList.remove('saved');
        }, LIST_SAVED_MARK_TIME);
      }
      showLastChange();
      return true;
    }, (e) => {
      alert('خطا در ذخیره توضیحات: ' + errorText(e));
      return false;
    });
  };
  listDescriptionTimers.set(id, { timer: setTimeout(save, LIST_DESCRIPTION_SAVE_DELAY), save, product });
}

export function cancelDescriptionSave(id) {
  const pending = listDescriptionTimers.get(id);
  if (pending) clearTimeout(pending.timer);
  listDescriptionTimers.delete(id);
}

export function cancelAllDescriptionSaves() {
  for (const { timer } of listDescriptionTimers.values()) clearTimeout(timer);
  listDescriptionTimers.clear();
}

// The descriptions still waiting for their save: [{ id, description }].
export function pendingDescriptions() {
  return [...listDescriptionTimers.values()]
    .filter(({ product }) => products.includes(product))
    .map(({ product }) => ({ id: product.id, description: product.description }));
}

// Writes every pending description now; resolves, once all are written or
// reported, with the ones written: [{ id, description }].
export function flushDescriptionSaves() {
  const pending = [...listDescriptionTimers.values()];
  for (const { timer } of pending) clearTimeout(timer);
  return Promise.all(pending.map(({ save, product }) => {
    const description = product.description;
    return save().then((saved) => (saved ? { id: product.id, description } : null));
  })).then((written) => written.filter(Boolean));
}

// One listener each for the rows' description boxes and buttons, which come
// and go with refreshes (an inline handler per row would cost more to draw).
// The row buttons' commands belong to the editor, which hands them in.
function listRowProductId(el) {
  return JSON.parse(el.closest('tr').querySelector('.inline-desc').dataset.id);
}

export function wireList({ edit, remove }) {
  const table = document.getElementById('rows');
  table.addEventListener('input', (ev) => {
    const box = ev.target;
    if (box.classList && box.classList.contains('inline-desc')) queueDescriptionSave(listRowProductId(box), box);
  });
  table.addEventListener('click', (ev) => {
    const button = ev.target.closest && ev.target.closest('button[data-action]');
    if (!button || !table.contains(button)) return;
    const id = listRowProductId(button);
    if (button.dataset.action === 'edit') edit(id);
    else if (button.dataset.action === 'remove') remove(id);
  });
  document.getElementById('listTools').addEventListener('submit', (ev) => ev.preventDefault()); // Enter in the search box
  document.getElementById('q').addEventListener('input', apply);
  for (const id of ['cat', 'st', 'sortBy']) document.getElementById(id).addEventListener('change', apply);
}
