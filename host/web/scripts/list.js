// The product list: search, filters and sort build the visible list, which
// the rows module draws; the inline description editing of the rows.

import { products, filtered, setFiltered } from './store.js';
import { faCollator, esc, nowIso } from './format.js';
import { AVAILABLE } from './product.js';
import { categories, saveOne } from './storage.js';
import { showLastChange } from './chrome.js';
import { render, sameContent } from './list-rows.js';

const LIST_DESCRIPTION_SAVE_DELAY = 450;
const LIST_SAVED_MARK_TIME = 900;

const listDefaultCollator = new Intl.Collator();

function listByText(a, b) {
  return faCollator.compare(a == null ? '' : String(a), b == null ? '' : String(b));
}

function listPriceOf(p) {
  return Number(p.price) || 0;
}

const LIST_SORTERS = {
  category: (a, b) => listByText(a.category, b.category) || listByText(a.name, b.name),
  name: (a, b) => listByText(a.name, b.name),
  priceAsc: (a, b) => listPriceOf(a) - listPriceOf(b),
  priceDesc: (a, b) => listPriceOf(b) - listPriceOf(a),
  updated: (a, b) => {
    if (!a.updatedAt || !b.updatedAt) return (a.updatedAt ? 0 : 1) - (b.updatedAt ? 0 : 1);
    return listDefaultCollator.compare(String(b.updatedAt), String(a.updatedAt));
  },
};

// Lower-cased search text per product, remade only when one of its fields changed.
const listSearchTexts = new WeakMap(); // product -> { fields, text }

function listSearchText(p) {
  const fields = [p.name, p.sku, p.category, p.description];
  const known = listSearchTexts.get(p);
  if (known && sameContent(known.fields, fields)) return known.text;
  const text = fields.map((v) => (v == null ? '' : String(v))).join(' ').toLowerCase();
  listSearchTexts.set(p, { fields, text });
  return text;
}

// The whole product list in the chosen order, kept between refreshes while
// the same products sit in the same places with the same sort fields: the
// visible list is then this order filtered, with no sorting on a keystroke.
// (Array sort is stable, and filtering keeps order, so this equals sorting
// the filtered products.)
let listSortedOrder = null; // { mode, items, fields, order }

function listSortFields(p) {
  return [p.category, p.name, p.price, p.updatedAt];
}

function listSortedProducts(mode) {
  const known = listSortedOrder;
  if (known && known.mode === mode && known.items.length === products.length &&
      products.every((p, i) => p === known.items[i] && sameContent(known.fields[i], listSortFields(p)))) {
    return known.order;
  }
  const order = products.slice().sort(LIST_SORTERS[mode] || LIST_SORTERS.category);
  listSortedOrder = { mode, items: products.slice(), fields: products.map(listSortFields), order };
  return order;
}

export function apply() {
  const q = document.getElementById('q').value.trim().toLowerCase();
  const cat = document.getElementById('cat').value;
  const st = document.getElementById('st').value;
  setFiltered(listSortedProducts(document.getElementById('sortBy').value).filter((p) =>
    (!q || listSearchText(p).includes(q)) &&
    (!cat || p.category === cat) &&
    (!st || p.status === st)));
  render();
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
      el.classList.add('saved');
      setTimeout(() => el.classList.remove('saved'), LIST_SAVED_MARK_TIME);
      showLastChange();
      return true;
    }, (e) => {
      alert('خطا در ذخیره توضیحات: ' + (e && e.message));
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
  document.getElementById('q').addEventListener('input', apply);
  for (const id of ['cat', 'st', 'sortBy']) document.getElementById(id).addEventListener('change', apply);
}
