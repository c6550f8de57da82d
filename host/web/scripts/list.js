// The product list: search, filters and sort build `filtered`; render shows
// all of it at every refresh, grouped by category.

const LIST_AVAILABLE = 'موجود';
const LIST_DESCRIPTION_SAVE_DELAY = 450;
const LIST_SAVED_MARK_TIME = 900;

const listDefaultCollator = new Intl.Collator();

function listByText(a, b) {
  return storageFaCollator.compare(a == null ? '' : String(a), b == null ? '' : String(b));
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

function listSameContent(a, b) {
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Lower-cased search text per product, remade only when one of its fields changed.
const listSearchTexts = new WeakMap(); // product -> { fields, text }

function listSearchText(p) {
  const fields = [p.name, p.sku, p.category, p.description];
  const known = listSearchTexts.get(p);
  if (known && listSameContent(known.fields, fields)) return known.text;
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
      products.every((p, i) => p === known.items[i] && listSameContent(known.fields[i], listSortFields(p)))) {
    return known.order;
  }
  const order = products.slice().sort(LIST_SORTERS[mode] || LIST_SORTERS.category);
  listSortedOrder = { mode, items: products.slice(), fields: products.map(listSortFields), order };
  return order;
}

function apply() {
  const q = document.getElementById('q').value.trim().toLowerCase();
  const cat = document.getElementById('cat').value;
  const st = document.getElementById('st').value;
  filtered = listSortedProducts(document.getElementById('sortBy').value).filter((p) =>
    (!q || listSearchText(p).includes(q)) &&
    (!cat || p.category === cat) &&
    (!st || p.status === st));
  render();
}

// Product links are always http(s): anything else gets "https://" in front,
// which also defuses "javascript:" and other schemes.
function normalizedUrl(u) {
  let url = u == null ? '' : String(u).trim();
  if (!url) return '';
  if (/^https?:\/\//i.test(url)) return url;
  if (url.startsWith('//')) url = url.slice(2);
  return 'https://' + url;
}

function linkWrap(p, content, cls) {
  const url = normalizedUrl(p.url);
  if (!url) return content;
  const classAttr = cls ? ` class="${esc(cls)}"` : '';
  return `<a${classAttr} href="${esc(url)}" target="_blank" rel="noopener">${content}</a>`;
}

// Thumbnails: each picture becomes one object URL, made once from its data
// URL when its row first comes near the visible part of the list, so neither
// a refresh nor the start-up pushes megabytes of base64 around.
const listPictureUrls = new Map(); // id -> { data, url }

function listDataUrlToBlob(dataUrl) {
  const comma = dataUrl.indexOf(',');
  const head = dataUrl.slice(0, comma);
  const body = dataUrl.slice(comma + 1);
  const type = (head.match(/^data:([^;,]*)/) || [])[1] || '';
  if (!/;base64$/i.test(head)) return null; // not what the editor stores: used as it is
  if (Uint8Array.fromBase64) return new Blob([Uint8Array.fromBase64(body)], { type });
  const bin = atob(body);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return new Blob([bytes], { type });
}

function listPictureUrl(p) {
  const data = String(p.imageData);
  const known = listPictureUrls.get(p.id);
  if (known && known.data === data) return known.url;
  if (known) URL.revokeObjectURL(known.url);
  let url;
  try {
    const blob = data.startsWith('data:') ? listDataUrlToBlob(data) : null;
    url = blob ? URL.createObjectURL(blob) : null;
  } catch (e) {
    url = null;
  }
  if (!url) {
    // Not a base64 data URL: show it as stored.
    listPictureUrls.delete(p.id);
    return data;
  }
  listPictureUrls.set(p.id, { data, url });
  return url;
}

function releasePicture(id) {
  const known = listPictureUrls.get(id);
  if (!known) return;
  URL.revokeObjectURL(known.url);
  listPictureUrls.delete(id);
}

function releaseAllPictures() {
  for (const id of [...listPictureUrls.keys()]) releasePicture(id);
}

// Thumbnails get their source when they come near the table's visible area.
const listThumbProducts = new WeakMap(); // img -> product
let listThumbObserver = null;

function listWatchThumb(img, p) {
  if (!listThumbObserver) {
    listThumbObserver = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        const img = entry.target;
        listThumbObserver.unobserve(img);
        const product = listThumbProducts.get(img);
        if (product && product.imageData) img.src = listPictureUrl(product);
      }
    }, { root: document.querySelector('.table-box'), rootMargin: '600px 0px' });
  }
  listThumbProducts.set(img, p);
  listThumbObserver.observe(img);
}

function listFillSelect(select, names, keepValue, firstOption) {
  select.innerHTML = firstOption + names.map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
  if (names.includes(keepValue)) select.value = keepValue;
  else select.selectedIndex = 0;
}

function fillCats() {
  const names = categories();
  const filter = document.getElementById('cat');
  listFillSelect(filter, names, filter.value, '<option value="">همه دسته‌ها</option>');
  const editorSelect = document.getElementById('eCat');
  if (editorSelect) listFillSelect(editorSelect, names, editorSelect.value, '');
}

// Inline description editing: the text goes into memory at once and is
// written 450 ms after the last keystroke, one timer per product.
const listDescriptionTimers = new Map(); // id -> timer

function queueDescriptionSave(id, el) {
  const product = products.find((p) => p.id === id);
  if (!product) return;
  product.description = el.value;
  cancelDescriptionSave(id);
  listDescriptionTimers.set(id, setTimeout(() => {
    listDescriptionTimers.delete(id);
    // A product removed, or a list replaced by restore or clearing, must not
    // come back through a late save.
    if (!products.includes(product)) return;
    product.updatedAt = nowIso();
    saveOne(product).then(() => {
      el.classList.add('saved');
      setTimeout(() => el.classList.remove('saved'), LIST_SAVED_MARK_TIME);
      showLastChange();
    }, (e) => alert('خطا در ذخیره توضیحات: ' + (e && e.message)));
  }, LIST_DESCRIPTION_SAVE_DELAY));
}

function cancelDescriptionSave(id) {
  clearTimeout(listDescriptionTimers.get(id));
  listDescriptionTimers.delete(id);
}

function cancelAllDescriptionSaves() {
  for (const timer of listDescriptionTimers.values()) clearTimeout(timer);
  listDescriptionTimers.clear();
}

// One listener each for the rows' description boxes and buttons, which come
// and go with refreshes (an inline handler per row would cost more to draw).
function listRowProductId(el) {
  return JSON.parse(el.closest('tr').querySelector('.inline-desc').dataset.id);
}

const listTable = document.getElementById('rows');

listTable.addEventListener('input', (ev) => {
  const box = ev.target;
  if (box.classList && box.classList.contains('inline-desc')) queueDescriptionSave(listRowProductId(box), box);
});

listTable.addEventListener('click', (ev) => {
  const button = ev.target.closest && ev.target.closest('button[data-action]');
  if (!button || !listTable.contains(button)) return;
  const id = listRowProductId(button);
  if (button.dataset.action === 'edit') edit(id);
  else if (button.dataset.action === 'remove') removeProduct(id);
});
