// Product editor: the modal window in which a product is created, changed or
// removed. Amounts are typed in the display unit and stored in rial.

import { products, editId, setEditId, appendProduct, takeOutProduct, putBackProduct, findProduct, nextId } from './store.js';
import { nowIso } from './format.js';
import { PRICE_FIELDS } from './product.js';
import { unitFactor } from './settings.js';
import { saveOne, deleteOne } from './storage.js';
import { updateCurrencyUI, showLastChange, closeOnBackdrop } from './chrome.js';
import { apply, fillCats, cancelDescriptionSave } from './list.js';
import { releasePicture } from './list-pictures.js';
import { pictureOf, pictureChanged, forgetPicture } from './pictures.js';
import { makePictureCopies } from './picture-copies.js';
import { compressImage } from './picture-reduce.js';
import { priceDigits, priceGrouped } from './price-field.js';
import { foldText } from './text-fold.js';
import { errorText } from './error-text.js';
import { recordPriceChange } from './price-history.js';
import { showPriceHistory } from './price-history-view.js';

const UNSAVED_QUESTION = 'تغییرات ذخیره‌نشده از بین می‌رود. بسته شود؟';

// The five price fields, in the order of PRICE_FIELDS.
const PRICE_INPUT_IDS = ['ePrice', 'eDiscountPrice', 'ePurchasePrice', 'eWholesalePrice', 'eConsumerPrice'];

function priceInputs() {
  return PRICE_INPUT_IDS.map((id) => document.getElementById(id));
}

// What belongs to one opening of the editor. A save keeps a reference to the
// session it was pressed in, so a picture still being reduced lands in the
// right place even if the editor is closed or reopened meanwhile.
//   picture  { name, data, copies } once a chosen file has been reduced
//            (copies null when none could be made), or name and data empty
//            once the picture was removed; else null
//   pending  the reduction still running for the latest choice, else null
//   choice   counts choices and removals, so that only the latest one can land
//   kept     per price field: the stored amount that the field could not show
//            exactly, and the digits it showed instead
//   opened   the form as it was opened (formState), to tell whether closing
//            would lose anything
//   product  the record the editor opened on, and `openedAs` its content
//            then, to tell whether another window changed or removed it;
//            `openedPicture` the whole picture it showed
let editorSession = newEditorSession();
// A save waits for a picture and for the database; further presses meanwhile
// would store the product twice.
let editorSaving = false;
// Counts openings: an opening still reading its picture gives way to a later one.
let editorOpenings = 0;

function newEditorSession() {
  return { picture: null, pending: null, choice: 0, kept: {}, opened: '', product: null, openedAs: null, openedPicture: '' };
}

// Reformats a price field as it is typed in, keeping the caret after the
// same digit it followed.
function reformatPriceField(el) {
  const formatted = priceGrouped(el.value);
  if (formatted === el.value) return;
  const caret = el.selectionStart == null ? el.value.length : el.selectionStart;
  const digitsBefore = priceDigits(el.value.slice(0, caret)).length;
  el.value = formatted;
  let pos = 0;
  for (let seen = 0; seen < digitsBefore && pos < formatted.length; pos++) {
    if (formatted[pos] !== ',') seen++;
  }
  el.setSelectionRange(pos, pos);
}

function editorField(id) {
  return document.getElementById(id);
}

function showEditorPreview(data) {
  const preview = editorField('ePreview');
  if (data) preview.src = data;
  else preview.removeAttribute('src');
  preview.classList.toggle('empty', !data);
  editorField('eRemovePicture').disabled = !data;
}

// What a save would store from the form, as one comparable text: trimmed
// texts, price fields as the amounts they stand for, and the picture choices.
function formState(session) {
  const texts = ['eSku', 'eName', 'eDescription', 'eUrl'].map((id) => editorField(id).value.trim());
  const amounts = priceInputs().map((el, i) => priceFromField(priceDigits(el.value), PRICE_FIELDS[i], session));
  return JSON.stringify([texts, editorField('eCat').value, editorField('eStatus').value, amounts, session.choice]);
}

function showEditor() {
  updateCurrencyUI();
  editorSession.opened = formState(editorSession);
  editorField('productModal').classList.add('show');
  editorField('eName').focus();
}

function startEditorSession() {
  editorSession = newEditorSession();
  editorField('eImage').value = '';
}

export function openProductModal() {
  editorOpenings++;
  setEditId(null);
  startEditorSession();
  editorField('productModalTitle').textContent = 'محصول جدید';
  fillCats();
  ['eSku', 'eName', 'eDescription', 'eUrl'].forEach((id) => { editorField(id).value = ''; });
  priceInputs().forEach((el) => { el.value = ''; });
  editorField('eStatus').value = 'موجود';
  showEditorPreview('');
  showPriceHistory(null);
  const cat = editorField('eCat');
  cat.selectedIndex = cat.options.length ? 0 : -1;
  showEditor();
}

// The text a price field shows for a stored rial amount. An amount that is
// not whole in the display unit (a fraction from an import, or rial not a
// multiple of ten in toman) is shown rounded, and remembered so that a save
// that leaves the field as shown keeps the stored amount unchanged.
function priceFieldText(field, stored, session) {
  const shown = (Number(stored) || 0) / unitFactor();
  if (Number.isInteger(shown) && shown >= 0) return priceGrouped(String(shown));
  const text = priceGrouped(String(Math.max(0, Math.round(shown))));
  session.kept[field] = { digits: priceDigits(text), amount: stored };
  return text;
}

export async function edit(id) {
  const p = findProduct(id);
  if (!p) return;
  const opening = ++editorOpenings;
  // The whole picture is read for the preview before the window shows; one
  // that cannot be read leaves the preview empty and the picture as it is.
  const picture = await pictureOf(p).catch(() => '');
  if (opening !== editorOpenings || !products.includes(p)) return;
  setEditId(p.id);
  startEditorSession();
  editorSession.product = p;
  editorSession.openedAs = JSON.stringify(p);
  editorSession.openedPicture = picture;
  editorField('productModalTitle').textContent = 'ویرایش کالا';
  fillCats();
  editorField('eSku').value = p.sku == null ? '' : p.sku;
  editorField('eName').value = p.name == null ? '' : p.name;
  editorField('eDescription').value = p.description == null ? '' : p.description;
  editorField('eUrl').value = p.url == null ? '' : p.url;
  editorField('eCat').value = p.category == null ? '' : p.category;
  editorField('eStatus').value = p.status || 'موجود';
  showEditorPreview(picture);
  priceInputs().forEach((el, i) => {
    el.value = priceFieldText(PRICE_FIELDS[i], p[PRICE_FIELDS[i]], editorSession);
  });
  showPriceHistory(p);
  showEditor();
}

export function closeModal() {
  editorField('productModal').classList.remove('show');
}

function editorIsOpen() {
  return editorField('productModal').classList.contains('show');
}

// Escape, the backdrop and cancel: closes at once when a save would store
// nothing new, and asks first when typed input would be lost.
function closeModalAsking() {
  if (!editorIsOpen()) return;
  if (formState(editorSession) !== editorSession.opened && !confirm(UNSAVED_QUESTION)) return;
  closeModal();
}

// The rial amount a price field stands for.
function priceFromField(digits, field, session) {
  const kept = session.kept[field];
  if (kept && kept.digits === digits) return kept.amount;
  return Math.max(0, Math.round(Number(digits || 0) * unitFactor()));
}

// Another product holding the same SKU (by the folding rule), or undefined.
function otherProductWithSku(sku, id) {
  const folded = foldText(sku);
  if (!folded) return undefined;
  return products.find((p) => p.id !== id && foldText(p.sku) === folded);
}

// A SKU that another product already has is saved only when the user says
// so; the SKU is what the Excel import matches products by.
function duplicateSkuAccepted(sku, id) {
  const other = otherProductWithSku(sku, id);
  if (!other) return true;
  const otherName = other.name == null ? '' : String(other.name);
  if (confirm('کد SKU «' + sku + '» برای کالای «' + otherName + '» هم ثبت شده است. با همین کد ذخیره شود؟')) return true;
  editorField('eSku').focus();
  return false;
}

// Puts a record back exactly as it was, field order included.
function restoreRecord(p, copy) {
  Object.keys(p).forEach((k) => { delete p[k]; });
  Object.assign(p, copy);
}

export async function saveEdit() {
  if (editorSaving) return;
  const session = editorSession;
  const digits = priceInputs().map((el) => priceDigits(el.value));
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
  // The list is read again when another window changed the data.
  if (id != null && !record) {
    if (!confirm('این کالا در پنجره دیگری حذف شده است. به‌عنوان کالای جدید ذخیره شود؟')) return;
  } else if (record && record !== session.product && JSON.stringify(record) !== session.openedAs
    && !confirm('این کالا پس از باز شدن ویرایشگر در پنجره دیگری تغییر کرده است. تغییرات شما جای آن را بگیرد؟')) {
    return;
  }
  if (!duplicateSkuAccepted(form.sku, id)) return;

  editorSaving = true;
  try {
    // A picture chosen but not yet reduced is waited for.
    while (session.pending) await session.pending;

    const isNew = !record;
    const shown = session.product;
    // A product removed elsewhere and saved as new keeps the picture the
    // editor showed (its stored one went with it).
    const p = record || { id: nextId(), imageName: shown ? shown.imageName || '' : '', imageData: shown ? session.openedPicture : '' };
    const before = record ? { ...record } : null;
    const amounts = PRICE_FIELDS.map((field, i) => priceFromField(digits[i], field, session));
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
    if (before) PRICE_FIELDS.forEach((field) => recordPriceChange(p, field, before[field], p[field], 'editor', p.updatedAt));
    p.isNew = isNew;
    if (isNew) appendProduct(p);

    try {
      await saveOne(p, session.picture ? session.picture.copies : null);
    } catch (e) {
      // Keep memory as the database has it; the editor stays open.
      if (isNew) {
        takeOutProduct(p);
      } else {
        restoreRecord(p, before);
      }
      apply();
      alert('خطا در ذخیره کالا: ' + errorText(e));
      return;
    }
    if (session.picture) pictureChanged(p.id, session.picture.copies && session.picture.copies.thumb);
    showLastChange();
    fillCats();
    apply();
    closeModal();
  } finally {
    editorSaving = false;
  }
}

export async function removeProduct(id) {
  const p = findProduct(id);
  if (!p) return;
  if (!confirm('کالای «' + (p.name == null ? '' : p.name) + '» حذف شود؟')) return;
  const at = takeOutProduct(p);
  // A description save still pending would write the product back.
  cancelDescriptionSave(p.id);
  releasePicture(p.id);
  try {
    await deleteOne(p.id);
    forgetPicture(p.id);
  } catch (e) {
    putBackProduct(p, at);
    alert('خطا در حذف کالا: ' + errorText(e));
  }
  fillCats();
  apply();
}

// A chosen file is reduced at once; the preview shows the result. A file that
// cannot be decoded leaves the previous picture in place.
function onPictureChosen(ev) {
  const file = ev.target.files && ev.target.files[0];
  if (!file) return;
  const session = editorSession;
  const choice = ++session.choice;
  const job = compressImage(file)
    .then(async (data) => {
      // The picture's copies (the list's thumbnail, the outputs' picture) are
      // made now, from the reduced picture, and saved with it.
      const copies = await makePictureCopies(data).catch(() => null);
      if (choice !== session.choice) return;
      session.picture = { name: file.name, data, copies };
      if (session === editorSession) showEditorPreview(data);
    }, () => {
      // Not a picture: no file stays chosen, and the previous picture stays.
      if (choice === session.choice && session === editorSession) editorField('eImage').value = '';
    })
    .finally(() => {
      if (session.pending === job) session.pending = null;
    });
  session.pending = job;
}

// Removing shows the empty frame; the save stores an empty picture. A file
// still being reduced is dropped.
function removePicture() {
  const session = editorSession;
  session.choice++;
  session.picture = { name: '', data: '', copies: null };
  editorField('eImage').value = '';
  showEditorPreview('');
}

// Enter in a one-line field saves, as the save button does; Escape closes.
function onEditorKey(ev) {
  if (ev.isComposing || !editorIsOpen()) return;
  if (ev.key === 'Escape') {
    ev.preventDefault();
    closeModalAsking();
  } else if (ev.key === 'Enter' && ev.target.matches && ev.target.matches('#productModal input[type="text"]')) {
    ev.preventDefault();
    saveEdit();
  }
}

export function wireEditor() {
  for (const el of priceInputs()) {
    el.addEventListener('input', () => reformatPriceField(el));
    el.addEventListener('focus', () => {
      if (el.value === '0') el.value = '';
    });
  }
  editorField('eImage').addEventListener('change', onPictureChosen);
  editorField('eRemovePicture').addEventListener('click', removePicture);
  editorField('eSave').addEventListener('click', saveEdit);
  editorField('eCancel').addEventListener('click', closeModalAsking);
  editorField('newProduct').addEventListener('click', openProductModal);
  closeOnBackdrop('productModal', closeModalAsking);
  document.addEventListener('keydown', onEditorKey);
}
