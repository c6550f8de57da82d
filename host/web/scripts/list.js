// The product list: search, filters and sort build `filtered`; render writes
// the whole table body in one piece, grouped by category.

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

function searchText(p) {
  return [p.name, p.sku, p.category, p.description]
    .map((v) => (v == null ? '' : String(v))).join(' ').toLowerCase();
}

function apply() {
  const q = document.getElementById('q').value.trim().toLowerCase();
  const cat = document.getElementById('cat').value;
  const st = document.getElementById('st').value;
  const sorter = SORTERS[document.getElementById('sortBy').value] || SORTERS.category;
  filtered = products.filter((p) =>
    (!q || searchText(p).includes(q)) &&
    (!cat || p.category === cat) &&
    (!st || p.status === st));
  // Array sort is stable, so equal products keep their product-list order.
  filtered.sort(sorter);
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
// URL, so a refresh never pushes megabytes of base64 through the parser.
const pictureUrls = new Map(); // id -> { data, url }

function dataUrlToBlob(dataUrl) {
  const comma = dataUrl.indexOf(',');
  const head = dataUrl.slice(0, comma);
  const body = dataUrl.slice(comma + 1);
  const type = (head.match(/^data:([^;,]*)/) || [])[1] || '';
  if (!/;base64$/i.test(head)) return new Blob([decodeURIComponent(body)], { type });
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
    url = data.startsWith('data:') ? URL.createObjectURL(dataUrlToBlob(data)) : null;
  } catch (e) {
    url = null;
  }
  if (!url) {
    // Not a well-formed data URL: show it as stored, the way it always was.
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

function pictureCell(p, picture) {
  const inner = picture
    ? `<img class="thumb" src="${esc(picture)}" alt="${esc(p.name)}" loading="lazy" decoding="async">`
    : '<div class="placeholder">بدون عکس</div>';
  return linkWrap(p, inner, '');
}

function productRow(p, number, picture) {
  const id = esc(JSON.stringify(p.id));
  const statusClass = p.status === AVAILABLE ? 'ok' : 'no';
  return '<tr class="product-row">' +
    `<td class="num">${number}</td>` +
    `<td class="pic">${pictureCell(p, picture)}</td>` +
    `<td class="sku">${esc(p.sku)}</td>` +
    `<td class="name">${linkWrap(p, esc(p.name), 'product-link')}</td>` +
    `<td class="desc"><textarea class="inline-desc" data-id="${id}" placeholder="توضیحات کالا را وارد کنید...">${esc(p.description)}</textarea></td>` +
    `<td class="price">${displayMoney(p.price)}</td>` +
    `<td><span class="badge ${statusClass}">${esc(p.status)}</span></td>` +
    `<td class="actions"><button type="button" class="btn small" onclick="edit(${id})">ویرایش</button>` +
    `<button type="button" class="btn small danger" onclick="removeProduct(${id})">حذف</button></td>` +
    '</tr>';
}

function categoryRow(label, count) {
  return `<tr class="category-row"><td colspan="8">${esc(label)} ` +
    `<span class="cat-count">(${fmt(count)} کالا)</span></td></tr>`;
}

// Rows already drawn are kept per product and put back as they are while
// everything they show is unchanged: a refresh then only parses the rows that
// are new or changed, which keeps a keystroke fast on long lists.
const drawnRows = new WeakMap(); // product -> { tr, number, shown }

function rowContent(p, picture) {
  return [p.id, picture, p.name, p.url, p.sku, p.description, p.price, p.status, appSettings.currency];
}

function sameContent(a, b) {
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function render() {
  const groupCounts = new Map();
  let available = 0;
  for (const p of filtered) {
    const label = groupLabel(p);
    groupCounts.set(label, (groupCounts.get(label) || 0) + 1);
    if (p.status === AVAILABLE) available++;
  }
  // Rows in order: a kept <tr>, or a slot filled from the markup parsed below.
  const rows = [];
  const fresh = [];
  let markup = '';
  let lastLabel = null;
  filtered.forEach((p, i) => {
    const label = groupLabel(p);
    if (label !== lastLabel) {
      markup += categoryRow(label, groupCounts.get(label));
      rows.push(null);
      lastLabel = label;
    }
    const number = i + 1;
    const picture = p.imageData ? pictureUrl(p) : '';
    const shown = rowContent(p, picture);
    const kept = drawnRows.get(p);
    if (kept && sameContent(kept.shown, shown)) {
      if (kept.number !== number) {
        kept.tr.firstChild.textContent = String(number);
        kept.number = number;
      }
      rows.push(kept.tr);
    } else {
      markup += productRow(p, number, picture);
      fresh.push({ p, number, shown, slot: rows.length });
      rows.push(null);
    }
  });
  if (!filtered.length) {
    markup += '<tr class="empty-row"><td colspan="8">کالایی یافت نشد.</td></tr>';
    rows.push(null);
  }
  const parsed = document.createElement('template');
  parsed.innerHTML = markup;
  const newRows = Array.from(parsed.content.children);
  let next = 0;
  for (let i = 0; i < rows.length; i++) if (!rows[i]) rows[i] = newRows[next++];
  for (const f of fresh) drawnRows.set(f.p, { tr: rows[f.slot], number: f.number, shown: f.shown });
  const body = document.createDocumentFragment();
  for (const tr of rows) body.appendChild(tr);
  const tbody = document.getElementById('rows');
  tbody.textContent = '';
  tbody.appendChild(body);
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

// One listener for every row's description box; rows come and go with each refresh.
document.getElementById('rows').addEventListener('input', (ev) => {
  const box = ev.target;
  if (!box.classList || !box.classList.contains('inline-desc')) return;
  queueDescriptionSave(JSON.parse(box.dataset.id), box);
});
