// The product list: search, filters and sort build the visible list, which
// the rows module draws; the inline description editing of the rows.
// It is drawn again whenever the data change.

import { products, filtered, setFiltered } from '../../data/store.js';
import { sortByKnownTexts as sortByTexts } from '../../data/text-ranks.js';
import { faCollator } from '../../core/text/format.js';
import { changesSince, reorder } from '../../core/product/order-update.js';
import { AVAILABLE } from '../../core/product/product.js';
import { categories } from '../../data/categories.js';
import { queueDescriptionSave } from '../../data/description-saves.js';
import { render } from './list-rows.js';
import { descCurrentBox, keepingDescFocus } from './list-desc-boxes.js';
import { foldForSearch, foldQuery, foldedIncludes } from '../../core/text/text-fold.js';
import { searchAcrossLayouts } from '../../core/text/layout-search.js';
import { showLayoutLine } from './layout-line.js';
import { errorText } from '../../core/text/error-text.js';
import { fillCategorySelect } from '../app/category-select.js';
import { releasePicture, releaseAllPictures, prepareThumbUrls } from './list-pictures.js';

const LIST_SAVED_MARK_TIME = 900;

const listDefaultCollator = new Intl.Collator();

function listPriceOf(p) {
  return Number(p.price) || 0;
}

function listTextOf(v) {
  return v == null ? '' : String(v);
}

// Each order's comparison; ties keep the list's order (the sorts are stable).
const LIST_COMPARE = {
  category: (a, b) => faCollator.compare(listTextOf(a.category), listTextOf(b.category)) ||
    faCollator.compare(listTextOf(a.name), listTextOf(b.name)),
  name: (a, b) => faCollator.compare(listTextOf(a.name), listTextOf(b.name)),
  priceAsc: (a, b) => listPriceOf(a) - listPriceOf(b),
  priceDesc: (a, b) => listPriceOf(b) - listPriceOf(a),
  updated: (a, b) => {
    if (!a.updatedAt || !b.updatedAt) return (a.updatedAt ? 0 : 1) - (b.updatedAt ? 0 : 1);
    return listDefaultCollator.compare(String(b.updatedAt), String(a.updatedAt));
  },
};

// Each order makes a sorted copy; texts sort by their collation ranks
// (the same order as the comparison, without the collator in the sort).
const LIST_ORDERS = {
  category: (list) => sortByTexts(list, [(p) => p.category, (p) => p.name]),
  name: (list) => sortByTexts(list, [(p) => p.name]),
  priceAsc: (list) => list.slice().sort(LIST_COMPARE.priceAsc),
  priceDesc: (list) => list.slice().sort(LIST_COMPARE.priceDesc),
  updated: (list) => list.slice().sort(LIST_COMPARE.updated),
};

// Folded search text per product, remade only when one of its fields
// changed; checked field by field, so a keystroke folds the query alone and
// allocates nothing per product.
const listSearchTexts = new WeakMap(); // product -> { name, sku, barcode, category, description, text }

function listSearchText(p) {
  const known = listSearchTexts.get(p);
  if (known && known.name === p.name && known.sku === p.sku && known.barcode === p.barcode && known.category === p.category &&
      known.description === p.description) return known.text;
  // The barcode counts as searched text too (a code typed or scanned in the box).
  const text = foldForSearch([p.name, p.sku, p.category, p.description, p.barcode].map((v) => (v == null ? '' : String(v))).join(' '));
  listSearchTexts.set(p, { name: p.name, sku: p.sku, barcode: p.barcode, category: p.category, description: p.description, text });
  return text;
}

// The whole product list in each order asked for, kept between refreshes
// while the same products sit in the same places with the same sort fields:
// the visible list is then this order filtered, with no sorting on a
// keystroke, and going back to an order used before sorts nothing either.
// (The sorts are stable, and filtering keeps order, so this equals sorting
// the filtered products.) When a few products changed, came or went (a
// save, a removal), the kept orders put just those in their places.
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

const LIST_FEW_CHANGES = 64;

function listKnownOrders() {
  const known = listSortedOrders;
  const changes = known && changesSince({
    items: known.items, same: (p, i) => listSameSortFields(p, known.fields, i * LIST_SORT_FIELDS),
  }, products, LIST_FEW_CHANGES);
  if (changes && !changes.changed.size && !changes.gone.size) return known.orders;
  const orders = new Map();
  if (changes) {
    let places = null;
    const placeOf = (p) => (places || (places = new Map(products.map((x, i) => [x, i])))).get(p);
    for (const [mode, order] of known.orders) orders.set(mode, reorder(order, changes, LIST_COMPARE[mode], placeOf));
  }
  const fields = new Array(products.length * LIST_SORT_FIELDS);
  products.forEach((p, i) => listWriteSortFields(p, fields, i * LIST_SORT_FIELDS));
  listSortedOrders = { items: products.slice(), fields, orders };
  return orders;
}

function listSortedProducts(mode) {
  const orders = listKnownOrders();
  const sort = LIST_ORDERS[mode] ? mode : 'category';
  if (!orders.has(sort)) orders.set(sort, LIST_ORDERS[sort](products));
  return orders.get(sort);
}

function listMatches(text, cat, st) {
  const q = foldQuery(text);
  const anyText = q[0] === '';
  return listSortedProducts(document.getElementById('sortBy').value).filter((p) =>
    (anyText || foldedIncludes(listSearchText(p), q)) &&
    (!cat || p.category === cat) &&
    (!st || p.status === st));
}

// A search that finds nothing as typed may find products read on the other
// keyboard layout; the line above the list then says so.
export function apply() {
  const cat = document.getElementById('cat').value;
  const st = document.getElementById('st').value;
  const { found, converted } = searchAcrossLayouts(document.getElementById('q').value, (text) => listMatches(text, cat, st));
  setFiltered(found);
  showLayoutLine(converted);
  render();
}

// The list's category filter.
export function fillCats() {
  const filter = document.getElementById('cat');
  fillCategorySelect(filter, categories(), filter.value, '<option value="">همه دسته‌ها</option>');
}

// A description typed in a row: memory now, the write a moment later; the
// box shows that it was saved.
function listDescriptionTyped(id, box) {
  queueDescriptionSave(id, box.value, (ok, e) => {
    if (!ok) {
      alert('خطا در ذخیره توضیحات: ' + errorText(e));
      return;
    }
    const shown = descCurrentBox(box);
    if (!shown) return;
    shown.classList.add('saved');
    setTimeout(() => {
      const still = descCurrentBox(shown);
      if (still) still.classList.remove('saved');
    }, LIST_SAVED_MARK_TIME);
  });
}

// The list follows every change of the data. The pictures of the products
// that went (or of the whole list, when it was replaced) are let go before
// the rows are drawn again.
function showChange(change) {
  if (change.replaced) releaseAllPictures();
  for (const id of change.removed || []) releasePicture(id);
  if (change.products || change.categories || change.settings || change.replaced) {
    keepingDescFocus(() => {
      fillCats();
      apply();
    });
  }
  if (change.replaced || change.thumbs) prepareThumbUrls();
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
    if (box.classList && box.classList.contains('inline-desc')) listDescriptionTyped(listRowProductId(box), box);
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
  return { update: showChange };
}
