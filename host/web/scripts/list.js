// The product list: search, filters and sort build `filtered`; render shows
// all of it at every refresh, grouped by category.

const AVAILABLE = 'موجود';
const DESCRIPTION_SAVE_DELAY = 450;
const SAVED_MARK_TIME = 900;

const defaultCollator = new Intl.Collator();

function byText(a, b) {
  return faCollator.compare(a == null ? '' : String(a), b == null ? '' : String(b));
}

function priceOf(p) {
  return Number(p.price) || 0;
}

const SORTERS = {
  category: (a, b) => byText(a.category, b.category) || byText(a.name, b.name),
  name: (a, b) => byText(a.name, b.name),
  priceAsc: (a, b) => priceOf(a) - priceOf(b),
  priceDesc: (a, b) => priceOf(b) - priceOf(a),
  updated: (a, b) => {
    if (!a.updatedAt || !b.updatedAt) return (a.updatedAt ? 0 : 1) - (b.updatedAt ? 0 : 1);
    return defaultCollator.compare(String(b.updatedAt), String(a.updatedAt));
  },
};

// Lower-cased search text per product, remade only when one of its fields changed.
const searchTexts = new WeakMap(); // product -> { fields, text }

function searchText(p) {
  const fields = [p.name, p.sku, p.category, p.description];
  const known = searchTexts.get(p);
  if (known && sameContent(known.fields, fields)) return known.text;
  const text = fields.map((v) => (v == null ? '' : String(v))).join(' ').toLowerCase();
  searchTexts.set(p, { fields, text });
  return text;
}

// The whole product list in the chosen order, kept between refreshes while
// the same products sit in the same places with the same sort fields: the
// visible list is then this order filtered, with no sorting on a keystroke.
// (Array sort is stable, and filtering keeps order, so this equals sorting
// the filtered products.)
let sortedOrder = null; // { mode, items, fields, order }

function sortFields(p) {
  return [p.category, p.name, p.price, p.updatedAt];
}

function sortedProducts(mode) {
  const known = sortedOrder;
  if (known && known.mode === mode && known.items.length === products.length &&
      products.every((p, i) => p === known.items[i] && sameContent(known.fields[i], sortFields(p)))) {
    return known.order;
  }
  const order = products.slice().sort(SORTERS[mode] || SORTERS.category);
  sortedOrder = { mode, items: products.slice(), fields: products.map(sortFields), order };
  return order;
}

function apply() {
  const q = document.getElementById('q').value.trim().toLowerCase();
  const cat = document.getElementById('cat').value;
  const st = document.getElementById('st').value;
  filtered = sortedProducts(document.getElementById('sortBy').value).filter((p) =>
    (!q || searchText(p).includes(q)) &&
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
const pictureUrls = new Map(); // id -> { data, url }

function dataUrlToBlob(dataUrl) {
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

function pictureUrl(p) {
  const data = String(p.imageData);
  const known = pictureUrls.get(p.id);
  if (known && known.data === data) return known.url;
  if (known) URL.revokeObjectURL(known.url);
  let url;
  try {
    const blob = data.startsWith('data:') ? dataUrlToBlob(data) : null;
    url = blob ? URL.createObjectURL(blob) : null;
  } catch (e) {
    url = null;
  }
  if (!url) {
    // Not a base64 data URL: show it as stored.
    pictureUrls.delete(p.id);
    return data;
  }
  pictureUrls.set(p.id, { data, url });
  return url;
}

function releasePicture(id) {
  const known = pictureUrls.get(id);
  if (!known) return;
  URL.revokeObjectURL(known.url);
  pictureUrls.delete(id);
}

function releaseAllPictures() {
  for (const id of [...pictureUrls.keys()]) releasePicture(id);
}

// Thumbnails get their source when they come near the table's visible area.
const thumbProducts = new WeakMap(); // img -> product
let thumbObserver = null;

function watchThumb(img, p) {
  if (!thumbObserver) {
    thumbObserver = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        const img = entry.target;
        thumbObserver.unobserve(img);
        const product = thumbProducts.get(img);
        if (product && product.imageData) img.src = pictureUrl(product);
      }
    }, { root: document.querySelector('.table-box'), rootMargin: '600px 0px' });
  }
  thumbProducts.set(img, p);
  thumbObserver.observe(img);
}

function pictureCell(p) {
  const inner = p.imageData
    ? `<img class="thumb" alt="${esc(p.name)}" decoding="async">`
    : '<div class="placeholder">بدون عکس</div>';
  return linkWrap(p, inner, '');
}

function productRow(p, number) {
  const id = esc(JSON.stringify(p.id));
  const statusClass = p.status === AVAILABLE ? 'ok' : 'no';
  return '<tr class="product-row">' +
    `<td class="num">${number}</td>` +
    `<td class="pic">${pictureCell(p)}</td>` +
    `<td class="sku">${esc(p.sku)}</td>` +
    `<td class="name">${linkWrap(p, esc(p.name), 'product-link')}</td>` +
    `<td class="desc"><textarea class="inline-desc" data-id="${id}" placeholder="توضیحات کالا را وارد کنید...">${esc(p.description)}</textarea></td>` +
    `<td class="price">${displayMoney(p.price)}</td>` +
    `<td><span class="badge ${statusClass}">${esc(p.status)}</span></td>` +
    '<td class="actions"><button type="button" class="btn small" data-action="edit">ویرایش</button>' +
    '<button type="button" class="btn small danger" data-action="remove">حذف</button></td>' +
    '</tr>';
}

function categoryRow(label, count) {
  return `<tr class="category-row"><td colspan="8">${esc(label)} ` +
    `<span class="cat-count">(${fmt(count)} کالا)</span></td></tr>`;
}

// Rows already drawn are kept and left in place while everything they show
// is unchanged: a refresh then parses only new or changed rows and moves only
// the rows whose place changed, which keeps a keystroke fast on long lists.
const drawnRows = new WeakMap(); // product -> { tr, number, shown }
let drawnHeaders = new Map();    // "label\n<run>" -> { tr, count }

function rowContent(p) {
  return [p.id, p.imageData, p.name, p.url, p.sku, p.description, p.price, p.status, appSettings.currency];
}

function sameContent(a, b) {
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// The rows are spread over table bodies of CHUNK_ROWS rows each. A body off
// screen skips style, layout and paint as a whole (content-visibility), so a
// long list costs little beyond the rows in view.
const CHUNK_ROWS = 25;
const ROW_HEIGHT_GUESS = 80;

// Makes the children of `body` exactly `rows`, in order, touching as few
// nodes as it can: a narrower search only removes rows, a wider one only
// inserts them.
function placeRows(body, rows) {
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

function newChunk(rowCount) {
  const body = document.createElement('tbody');
  body.className = 'chunk';
  body.style.containIntrinsicSize = `auto ${rowCount * ROW_HEIGHT_GUESS}px`;
  return body;
}

function placeInChunks(table, rows) {
  const chunks = Array.from(table.tBodies);
  const needed = Math.max(1, Math.ceil(rows.length / CHUNK_ROWS));
  for (let k = 0; k < needed; k++) {
    const part = rows.slice(k * CHUNK_ROWS, (k + 1) * CHUNK_ROWS);
    if (!chunks[k]) {
      chunks[k] = newChunk(part.length);
      table.appendChild(chunks[k]);
    }
    placeRows(chunks[k], part);
  }
  for (let k = needed; k < chunks.length; k++) chunks[k].remove();
}

function render() {
  const groupCounts = new Map();
  let available = 0;
  for (const p of filtered) {
    const label = groupLabel(p);
    groupCounts.set(label, (groupCounts.get(label) || 0) + 1);
    if (p.status === AVAILABLE) available++;
  }
  // Rows in order: a kept <tr>, or null for one parsed from `markup` below.
  const rows = [];
  const fresh = [];
  const headers = new Map();
  const runs = new Map();
  const pieces = []; // markup of the rows to parse, in order
  let lastLabel = null;
  filtered.forEach((p, i) => {
    const label = groupLabel(p);
    if (label !== lastLabel) {
      const run = (runs.get(label) || 0) + 1;
      runs.set(label, run);
      const key = label + '\n' + run;
      const count = groupCounts.get(label);
      const kept = drawnHeaders.get(key);
      if (kept) {
        if (kept.count !== count) {
          kept.tr.querySelector('.cat-count').textContent = `(${fmt(count)} کالا)`;
          kept.count = count;
        }
        headers.set(key, kept);
        rows.push(kept.tr);
      } else {
        pieces.push(categoryRow(label, count));
        fresh.push({ key, count, slot: rows.length });
        rows.push(null);
      }
      lastLabel = label;
    }
    const number = i + 1;
    const shown = rowContent(p);
    const kept = drawnRows.get(p);
    if (kept && sameContent(kept.shown, shown)) {
      if (kept.number !== number) {
        kept.tr.firstChild.textContent = String(number);
        kept.number = number;
      }
      rows.push(kept.tr);
    } else {
      pieces.push(productRow(p, number));
      fresh.push({ p, number, shown, slot: rows.length });
      rows.push(null);
    }
  });
  if (!filtered.length) {
    pieces.push('<tr class="empty-row"><td colspan="8">کالایی یافت نشد.</td></tr>');
    rows.push(null);
  }
  // Parsed in a detached body of this document, so the rows need no adopting.
  const parsed = document.createElement('tbody');
  parsed.innerHTML = pieces.join('');
  const newRows = Array.from(parsed.children);
  let next = 0;
  for (let i = 0; i < rows.length; i++) if (!rows[i]) rows[i] = newRows[next++];
  for (const f of fresh) {
    const tr = rows[f.slot];
    if (!f.p) {
      headers.set(f.key, { tr, count: f.count });
      continue;
    }
    drawnRows.set(f.p, { tr, number: f.number, shown: f.shown });
    if (f.p.imageData) watchThumb(tr.querySelector('img.thumb'), f.p);
  }
  drawnHeaders = headers;
  placeInChunks(document.getElementById('rows'), rows);
  document.getElementById('count').textContent = fmt(filtered.length);
  document.getElementById('categoryCount').textContent = fmt(groupCounts.size);
  document.getElementById('available').textContent = fmt(available);
  document.getElementById('unavailable').textContent = fmt(filtered.length - available);
  updateCurrencyUI();
}

function fillSelect(select, names, keepValue, firstOption) {
  select.innerHTML = firstOption + names.map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
  if (names.includes(keepValue)) select.value = keepValue;
  else select.selectedIndex = 0;
}

function fillCats() {
  const names = categories();
  const filter = document.getElementById('cat');
  fillSelect(filter, names, filter.value, '<option value="">همه دسته‌ها</option>');
  const editorSelect = document.getElementById('eCat');
  if (editorSelect) fillSelect(editorSelect, names, editorSelect.value, '');
}

// Inline description editing: the text goes into memory at once and is
// written 450 ms after the last keystroke, one timer per product.
const descriptionTimers = new Map(); // id -> timer

function queueDescriptionSave(id, el) {
  const product = products.find((p) => p.id === id);
  if (!product) return;
  product.description = el.value;
  cancelDescriptionSave(id);
  descriptionTimers.set(id, setTimeout(() => {
    descriptionTimers.delete(id);
    // A product removed, or a list replaced by restore or clearing, must not
    // come back through a late save.
    if (!products.includes(product)) return;
    product.updatedAt = nowIso();
    saveOne(product).then(() => {
      el.classList.add('saved');
      setTimeout(() => el.classList.remove('saved'), SAVED_MARK_TIME);
      showLastChange();
    }, (e) => alert('خطا در ذخیره توضیحات: ' + (e && e.message)));
  }, DESCRIPTION_SAVE_DELAY));
}

function cancelDescriptionSave(id) {
  clearTimeout(descriptionTimers.get(id));
  descriptionTimers.delete(id);
}

function cancelAllDescriptionSaves() {
  for (const timer of descriptionTimers.values()) clearTimeout(timer);
  descriptionTimers.clear();
}

// One listener each for the rows' description boxes and buttons, which come
// and go with refreshes (an inline handler per row would cost more to draw).
function rowProductId(el) {
  return JSON.parse(el.closest('tr').querySelector('.inline-desc').dataset.id);
}

const productTable = document.getElementById('rows');

productTable.addEventListener('input', (ev) => {
  const box = ev.target;
  if (box.classList && box.classList.contains('inline-desc')) queueDescriptionSave(rowProductId(box), box);
});

productTable.addEventListener('click', (ev) => {
  const button = ev.target.closest && ev.target.closest('button[data-action]');
  if (!button || !productTable.contains(button)) return;
  const id = rowProductId(button);
  if (button.dataset.action === 'edit') edit(id);
  else if (button.dataset.action === 'remove') removeProduct(id);
});
