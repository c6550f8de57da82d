// Product editor: the modal window in which a product is created, changed or
// removed. Amounts are typed in the display unit and stored in rial.

// The record fields behind the five price fields, in the same order.
const EDITOR_PRICE_FIELDS = ['price', 'discountPrice', 'purchasePrice', 'wholesalePrice', 'consumerPrice'];

const tovrelinPriceInputs = ['ePrice', 'eDiscountPrice', 'ePurchasePrice', 'eWholesalePrice', 'eConsumerPrice']
  .map((id) => document.getElementById(id));

// What belongs to one opening of the editor. A save keeps a reference to the
// session it was pressed in, so a picture still being reduced lands in the
// right place even if the editor is closed or reopened meanwhile.
//   picture  { name, data } once a chosen file has been reduced, else null
//   pending  the reduction still running for the latest choice, else null
//   choice   counts choices, so that only the latest one can land
//   kept     per price field: the stored amount that the field could not show
//            exactly, and the digits it showed instead
let editorSession = newEditorSession();
// A save waits for a picture and for the database; further presses meanwhile
// would store the product twice.
let editorSaving = false;

function newEditorSession() {
  return { picture: null, pending: null, choice: 0, kept: {} };
}

function tovrelinPriceRaw(v) {
  return String(v == null ? '' : v).replace(/[^0-9]/g, '');
}

function tovrelinPriceFormat(v) {
  return tovrelinPriceRaw(v).replace(/\B(?=(\d{3})+$)/g, ',');
}

// Reformats a price field as it is typed in, keeping the caret after the
// same digit it followed.
function reformatPriceField(el) {
  const formatted = tovrelinPriceFormat(el.value);
  if (formatted === el.value) return;
  const caret = el.selectionStart == null ? el.value.length : el.selectionStart;
  const digitsBefore = tovrelinPriceRaw(el.value.slice(0, caret)).length;
  el.value = formatted;
  let pos = 0;
  for (let seen = 0; seen < digitsBefore && pos < formatted.length; pos++) {
    if (formatted[pos] !== ',') seen++;
  }
  el.setSelectionRange(pos, pos);
}

tovrelinPriceInputs.forEach((el) => {
  el.addEventListener('input', () => reformatPriceField(el));
  el.addEventListener('focus', () => {
    if (el.value === '0') el.value = '';
  });
});

function editorField(id) {
  return document.getElementById(id);
}

function showEditorPreview(data) {
  const preview = editorField('ePreview');
  if (data) preview.src = data;
  else preview.removeAttribute('src');
  preview.classList.toggle('empty', !data);
}

function showEditor() {
  updateCurrencyUI();
  editorField('productModal').classList.add('show');
}

function startEditorSession() {
  editorSession = newEditorSession();
  editorField('eImage').value = '';
}

function openProductModal() {
  editId = null;
  startEditorSession();
  editorField('productModalTitle').textContent = 'محصول جدید';
  fillCats();
  ['eSku', 'eName', 'eDescription', 'eUrl'].forEach((id) => { editorField(id).value = ''; });
  tovrelinPriceInputs.forEach((el) => { el.value = ''; });
  editorField('eStatus').value = 'موجود';
  showEditorPreview('');
  const cat = editorField('eCat');
  cat.selectedIndex = cat.options.length ? 0 : -1;
  showEditor();
  editorField('eName').focus();
}

// The text a price field shows for a stored rial amount. An amount that is
// not whole in the display unit (a fraction from an import, or rial not a
// multiple of ten in toman) is shown rounded, and remembered so that a save
// that leaves the field as shown keeps the stored amount unchanged.
function priceFieldText(field, stored, session) {
  const shown = (Number(stored) || 0) / unitFactor();
  if (Number.isInteger(shown) && shown >= 0) return tovrelinPriceFormat(String(shown));
  const text = tovrelinPriceFormat(String(Math.max(0, Math.round(shown))));
  session.kept[field] = { digits: tovrelinPriceRaw(text), amount: stored };
  return text;
}

function edit(id) {
  const p = products.find((x) => String(x.id) === String(id));
  if (!p) return;
  editId = p.id;
  startEditorSession();
  editorField('productModalTitle').textContent = 'ویرایش کالا';
  fillCats();
  editorField('eSku').value = p.sku == null ? '' : p.sku;
  editorField('eName').value = p.name == null ? '' : p.name;
  editorField('eDescription').value = p.description == null ? '' : p.description;
  editorField('eUrl').value = p.url == null ? '' : p.url;
  editorField('eCat').value = p.category == null ? '' : p.category;
  editorField('eStatus').value = p.status || 'موجود';
  showEditorPreview(p.imageData || '');
  tovrelinPriceInputs.forEach((el, i) => {
    el.value = priceFieldText(EDITOR_PRICE_FIELDS[i], p[EDITOR_PRICE_FIELDS[i]], editorSession);
  });
  showEditor();
}

function closeModal() {
  editorField('productModal').classList.remove('show');
}

// The rial amount a price field stands for.
function priceFromField(digits, field, session) {
  const kept = session.kept[field];
  if (kept && kept.digits === digits) return kept.amount;
  return Math.max(0, Math.round(Number(digits || 0) * unitFactor()));
}

function editorErrorText(e) {
  return e && e.message ? e.message : String(e);
}

// Puts a record back exactly as it was, field order included.
function restoreRecord(p, copy) {
  Object.keys(p).forEach((k) => { delete p[k]; });
  Object.assign(p, copy);
}

async function saveEdit() {
  if (editorSaving) return;
  const session = editorSession;
  const digits = tovrelinPriceInputs.map((el) => tovrelinPriceRaw(el.value));
  const name = editorField('eName').value.trim();
  const category = editorField('eCat').value.trim();
  if (!name) {
    alert('نام کالا را وارد کنید.');
    return;
  }
  if (!category) {
    alert('ابتدا یک دسته‌بندی ایجاد کنید.');
    return;
  }
  // The form as it was when save was pressed.
  const form = {
    sku: editorField('eSku').value.trim(),
    description: editorField('eDescription').value.trim(),
    status: editorField('eStatus').value,
    url: editorField('eUrl').value.trim(),
  };
  const id = editId;
  const record = id == null ? null : products.find((x) => x.id === id);
  if (id != null && !record) return;

  editorSaving = true;
  try {
    // A picture chosen but not yet reduced is waited for.
    while (session.pending) await session.pending;

    const isNew = !record;
    const p = record || { id: nextId(), imageName: '', imageData: '' };
    const before = record ? { ...record } : null;
    const amounts = EDITOR_PRICE_FIELDS.map((field, i) => priceFromField(digits[i], field, session));
    p.sku = form.sku;
    p.name = name;
    p.description = form.description;
    p.category = category;
    p.price = amounts[0];
    p.discountPrice = amounts[1];
    p.status = form.status;
    p.stock = form.status === 'موجود' ? 1 : 0;
    p.url = form.url;
    p.purchasePrice = amounts[2];
    p.wholesalePrice = amounts[3];
    p.consumerPrice = amounts[4];
    if (session.picture) {
      p.imageName = session.picture.name;
      p.imageData = session.picture.data;
    }
    p.previousPrice = before ? Number(before.price) || 0 : 0;
    p.updatedAt = nowIso();
    p.isNew = isNew;
    if (isNew) products.push(p);

    try {
      await saveOne(p);
    } catch (e) {
      // Keep memory as the database has it; the editor stays open.
      if (isNew) {
        const at = products.indexOf(p);
        if (at >= 0) products.splice(at, 1);
      } else {
        restoreRecord(p, before);
      }
      apply();
      alert('خطا در ذخیره کالا: ' + editorErrorText(e));
      return;
    }
    showLastChange();
    fillCats();
    apply();
    closeModal();
  } finally {
    editorSaving = false;
  }
}

async function removeProduct(id) {
  const p = products.find((x) => String(x.id) === String(id));
  if (!p) return;
  if (!confirm('کالای «' + (p.name == null ? '' : p.name) + '» حذف شود؟')) return;
  const at = products.indexOf(p);
  products.splice(at, 1);
  // A description save still pending would write the product back.
  cancelDescriptionSave(p.id);
  if (typeof releasePicture === 'function') releasePicture(p.id);
  try {
    await deleteOne(p.id);
  } catch (e) {
    products.splice(Math.min(at, products.length), 0, p);
    alert('خطا در حذف کالا: ' + editorErrorText(e));
  }
  fillCats();
  apply();
}

// Reduces a picture file to a JPEG data URL whose larger side is at most
// `max` pixels. Rejects when the file cannot be decoded as a picture.
function compressImage(file, max = 900, quality = 0.82) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onerror = () => reject(reader.error);
    reader.onload = () => {
      const img = new Image();
      img.onerror = () => reject(new Error('not a picture'));
      img.onload = () => {
        let w = img.naturalWidth;
        let h = img.naturalHeight;
        if (!w || !h) {
          reject(new Error('picture without a size'));
          return;
        }
        const larger = Math.max(w, h);
        if (larger > max) {
          // At least one pixel: a very thin picture must not become empty.
          w = Math.max(1, Math.round(w * max / larger));
          h = Math.max(1, Math.round(h * max / larger));
        }
        const canvas = document.createElement('canvas');
        canvas.width = w;
        canvas.height = h;
        const ctx = canvas.getContext('2d');
        // JPEG has no transparency; transparent areas become white, not black.
        ctx.fillStyle = '#fff';
        ctx.fillRect(0, 0, w, h);
        ctx.drawImage(img, 0, 0, w, h);
        const data = canvas.toDataURL('image/jpeg', quality);
        if (data.startsWith('data:image/jpeg')) resolve(data);
        else reject(new Error('picture could not be encoded'));
      };
      img.src = reader.result;
    };
    reader.readAsDataURL(file);
  });
}

// A chosen file is reduced at once; the preview shows the result. A file that
// cannot be decoded leaves the previous picture in place.
editorField('eImage').addEventListener('change', (ev) => {
  const file = ev.target.files && ev.target.files[0];
  if (!file) return;
  const session = editorSession;
  const choice = ++session.choice;
  const job = compressImage(file)
    .then((data) => {
      if (choice !== session.choice) return;
      session.picture = { name: file.name, data };
      if (session === editorSession) showEditorPreview(data);
    }, () => {
      // Not a picture: no file stays chosen, and the previous picture stays.
      if (choice === session.choice && session === editorSession) editorField('eImage').value = '';
    })
    .finally(() => {
      if (session.pending === job) session.pending = null;
    });
  session.pending = job;
});
