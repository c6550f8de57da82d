// Product editor: the modal window in which a product is created, changed or
// removed. Amounts are typed in the display unit and stored in rial.

import { recordProblems, boundProblemsText } from '../../core/product/product-record.js';
import { openDialog, closeDialog, UNSAVED_QUESTION } from '../app/dialogs.js';
import { products, editId, setEditId, findProduct } from '../../data/store.js';
import { PRICE_FIELDS, AVAILABLE } from '../../core/product/product.js';
import { unitFactor } from '../../data/settings.js';
import { saveProduct, removeProduct as removeStoredProduct } from '../../data/product-edits.js';
import { updateCurrencyUI, closeOnBackdrop } from '../app/chrome.js';
import { categories, addCategory } from '../../data/categories.js';
import { say } from '../app/live-status.js';
import { fillCategorySelect } from '../app/category-select.js';
import { followCategory } from '../../core/product/category-follow.js';
import { pictureOf } from '../../data/pictures.js';
import { makePictureCopies } from '../../data/picture-copies.js';
import { compressImage, PictureRefused } from '../app/picture-reduce.js';
import { UNDECODABLE_PICTURE } from '../../core/pictures/picture-bounds.js';
import { priceDigits, priceGrouped } from '../../core/product/price-field.js';
import { foldText } from '../../core/text/text-fold.js';
import { errorText } from '../../core/text/error-text.js';
import { showPriceHistory } from './price-history-view.js';
import { readDecimal } from '../../core/pricing/decimal.js';
import { CURRENCIES, currencyOf } from '../../core/pricing/currencies.js';
import { esc } from '../../core/text/format.js';

// Marks the chosen category that another window removed.
const REMOVED_CATEGORY_MARK = ' (در پنجره دیگری حذف شده است)';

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
//            `openedPicture` the whole picture it showed, read after the
//            window opened (`pictureRead` settles once it is)
let editorSession = newEditorSession();
// A save waits for a picture and for the database; further presses meanwhile
// would store the product twice.
let editorSaving = false;

function newEditorSession() {
  return {
    picture: null, pending: null, choice: 0, kept: {}, opened: '', openedCategory: '', product: null, openedAs: null, openedPicture: '',
    pictureRead: Promise.resolve(),
  };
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

// The category list and the chosen category's products as the editor last
// saw them, to tell a rename made elsewhere from a removal.
let categoriesSeen = { names: [], ids: [] };

function noteCategoriesSeen(names = categories()) {
  const chosen = editorField('eCat').value;
  categoriesSeen = { names, ids: chosen ? products.filter((p) => p.category === chosen).map((p) => p.id) : [] };
}

// Fills the category select keeping the chosen category: renamed in
// another window, the choice follows the new name; removed there, it stays
// chosen, marked, and the save asks about it.
function fillEditorCategories({ opening = false } = {}) {
  const select = editorField('eCat');
  const names = categories();
  // A shop with no category yet: the field to add one shows at once.
  editorField('eCatHint').hidden = names.length > 0;
  if (!names.length) showCategoryAdd(true);
  if (opening) {
    // A fresh opening chooses its category itself.
    fillCategorySelect(select, names, '');
    return;
  }
  const chosen = select.value;
  const categoryNow = new Map(products.map((p) => [p.id, p.category]));
  const follow = followCategory(chosen, categoriesSeen, { names, categoryOf: (id) => categoryNow.get(id) });
  fillCategorySelect(select, names, follow.name);
  if (follow.removed) {
    const option = new Option(follow.name + REMOVED_CATEGORY_MARK, follow.name, true, true);
    select.add(option);
    select.value = follow.name;
  } else if (follow.name !== chosen) {
    followRenameInSession(chosen, follow.name);
  }
  noteCategoriesSeen(names);
}

// A rename is no change of the user's: closing does not ask about it, and
// the save does not take it for the product changed elsewhere.
function followRenameInSession(oldName, newName) {
  const session = editorSession;
  if (session.openedCategory === oldName) session.openedCategory = newName;
  const record = session.product && products.find((p) => p.id === session.product.id);
  if (!record || !session.openedAs) return;
  const opened = JSON.parse(session.openedAs);
  if (opened.category === oldName && JSON.stringify({ ...opened, category: newName }) === JSON.stringify(record)) {
    session.openedAs = JSON.stringify(record);
  }
}

// The chosen category is one another window removed: saved into it only
// when the user says so.
function removedCategoryAccepted(category) {
  const select = editorField('eCat');
  const option = select.options[select.selectedIndex];
  if (!option || !option.text.endsWith(REMOVED_CATEGORY_MARK)) return true;
  if (confirm('دسته‌بندی «' + category + '» در پنجره دیگری حذف شده است. کالا در همین دسته‌بندی ذخیره شود؟')) return true;
  select.focus();
  return false;
}

function showCategoryAdd(shown) {
  editorField('eCategoryAdd').hidden = !shown;
  editorField('eNewCategory').setAttribute('aria-expanded', String(shown));
}

// Adds the typed category and chooses it, without leaving the editor; a
// name the list already has (by the folding rule) is chosen as it is.
function addCategoryHere() {
  const field = editorField('eNewCategoryName');
  const name = field.value.trim();
  if (!name) {
    field.focus();
    return;
  }
  const folded = foldText(name);
  const existing = categories().find((c) => foldText(c) === folded);
  if (existing === undefined) addCategory(name);
  const select = editorField('eCat');
  select.value = existing === undefined ? name : existing;
  field.value = '';
  showCategoryAdd(false);
  editorField('eCatHint').hidden = true;
  select.focus();
  say(existing === undefined ? `دسته‌بندی «${name}» افزوده و انتخاب شد.` : `دسته‌بندی «${existing}» از قبل بود و انتخاب شد.`);
}

// Why the picture chosen last was not taken, or nothing.
function showPictureProblem(text) {
  const line = editorField('ePictureProblem');
  line.textContent = text || '';
  line.hidden = !text;
}

function showEditorPreview(data) {
  const preview = editorField('ePreview');
  if (data) preview.src = data;
  else preview.removeAttribute('src');
  preview.classList.toggle('empty', !data);
  editorField('eRemovePicture').disabled = !data;
}

// What a save would store from the form, as one comparable text: trimmed
// texts, price fields as the amounts they stand for, and the picture choices
// (the category is compared on its own, since it follows renames).
function formState(session) {
  const texts = ['eSku', 'eBarcode', 'eName', 'eDescription', 'eUrl'].map((id) => editorField(id).value.trim());
  const amounts = priceInputs().map((el, i) => priceFromField(priceDigits(el.value), PRICE_FIELDS[i], session));
  const cost = [editorField('eCost').value.trim(), editorField('eCostCurrency').value];
  return JSON.stringify([texts, editorField('eStatus').value, amounts, session.choice, cost]);
}

function showEditor() {
  updateCurrencyUI();
  editorSession.opened = formState(editorSession);
  editorSession.openedCategory = editorField('eCat').value;
  noteCategoriesSeen();
  openDialog('productModal', { focus: 'eName', onEscape: closeModalAsking });
}

function startEditorSession() {
  editorSession = newEditorSession();
  editorField('eImage').value = '';
  showPictureProblem('');
  editorField('eNewCategoryName').value = '';
  showCategoryAdd(false);
}

export function openProductModal() {
  setEditId(null);
  startEditorSession();
  editorField('productModalTitle').textContent = 'محصول جدید';
  fillEditorCategories({ opening: true });
  ['eSku', 'eBarcode', 'eName', 'eDescription', 'eUrl'].forEach((id) => { editorField(id).value = ''; });
  priceInputs().forEach((el) => { el.value = ''; });
  editorField('eStatus').value = AVAILABLE;
  showCost({});
  showEditorPreview('');
  showPriceHistory(null);
  editorField('eHistory').hidden = true;
  editorField('eRules').hidden = true;
  const cat = editorField('eCat');
  cat.selectedIndex = cat.options.length ? 0 : -1;
  showEditor();
}

// A new product with its code filled in (a scanned code no product has):
// the code counts as typed, so closing asks before it is lost.
export function openProductModalWithSku(sku) {
  openProductModal();
  editorField('eSku').value = sku;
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

// The whole picture, read from the database once the window is open; one
// that cannot be read leaves the preview empty and the picture as it is. A
// picture chosen or removed meanwhile stays the one shown.
async function readOpenedPicture(session, p) {
  const picture = await pictureOf(p).catch(() => '');
  if (session !== editorSession) return;
  session.openedPicture = picture;
  if (!session.choice) showEditorPreview(picture);
}

export function edit(id) {
  const p = findProduct(id);
  if (!p) return;
  setEditId(p.id);
  startEditorSession();
  editorSession.product = p;
  editorSession.openedAs = JSON.stringify(p);
  editorField('productModalTitle').textContent = 'ویرایش کالا';
  editorField('eHistory').hidden = false;
  editorField('eRules').hidden = false;
  fillEditorCategories({ opening: true });
  editorField('eSku').value = p.sku == null ? '' : p.sku;
  editorField('eBarcode').value = p.barcode == null ? '' : p.barcode;
  editorField('eName').value = p.name == null ? '' : p.name;
  editorField('eDescription').value = p.description == null ? '' : p.description;
  editorField('eUrl').value = p.url == null ? '' : p.url;
  editorField('eCat').value = p.category == null ? '' : p.category;
  editorField('eStatus').value = p.status || AVAILABLE;
  showCost(p);
  showEditorPreview('');
  // Its picture can be removed before the stored one has been read in.
  if (p.imageData) editorField('eRemovePicture').disabled = false;
  priceInputs().forEach((el, i) => {
    el.value = priceFieldText(PRICE_FIELDS[i], p[PRICE_FIELDS[i]], editorSession);
  });
  showPriceHistory(p);
  showEditor();
  editorSession.pictureRead = readOpenedPicture(editorSession, p);
}

export function closeModal() {
  closeDialog('productModal');
}

function editorIsOpen() {
  return editorField('productModal').classList.contains('show');
}

// Escape, the backdrop and cancel: closes at once when a save would store
// nothing new, and asks first when typed input would be lost.
function closeModalAsking() {
  if (!editorIsOpen()) return;
  const changed = formState(editorSession) !== editorSession.opened
    || editorField('eCat').value !== editorSession.openedCategory;
  if (changed && !confirm(UNSAVED_QUESTION)) return;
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

// What the form holds when save is pressed, as applyEdit takes it; null
// (after saying why) when it cannot be saved.
function formToSave(session) {
  const name = editorField('eName').value.trim();
  const category = editorField('eCat').value.trim();
  if (!name) {
    alert('نام کالا را وارد کنید.');
    return null;
  }
  if (!category) {
    alert('ابتدا یک دسته‌بندی ایجاد کنید.');
    showCategoryAdd(true);
    editorField('eNewCategoryName').focus();
    return null;
  }
  if (!removedCategoryAccepted(category)) return null;
  const form = {
    sku: editorField('eSku').value.trim(),
    barcode: editorField('eBarcode').value.trim(),
    name,
    description: editorField('eDescription').value.trim(),
    category,
    status: editorField('eStatus').value,
    url: editorField('eUrl').value.trim(),
    digits: priceInputs().map((el) => priceDigits(el.value)),
  };
  const cost = costFromForm();
  if (!cost) return null;
  Object.assign(form, cost);
  return withinBounds(form) ? form : null;
}

function showCost(p) {
  editorField('eCost').value = typeof p.cost === 'string' ? p.cost : '';
  editorField('eCostCurrency').value = currencyOf(p.costCurrency) ? p.costCurrency : 'USD';
}

// The cost typed, exactly: { cost, costCurrency } ('' for none), or null
// after saying what could not be read.
function costFromForm() {
  const typed = editorField('eCost').value.trim();
  if (!typed) return { cost: '', costCurrency: '' };
  const read = readDecimal(typed);
  if (read.error) {
    alert(read.error === 'negative' ? 'قیمت خرید ارزی منفی پذیرفته نیست.' : 'قیمت خرید ارزی «' + typed + '» خوانده نشد.');
    editorField('eCost').focus();
    return null;
  }
  return read.text === '0' ? { cost: '', costCurrency: '' } : { cost: read.text, costCurrency: editorField('eCostCurrency').value };
}

// The form's fields by the record field they fill.
const FIELD_INPUTS = { sku: 'eSku', barcode: 'eBarcode', name: 'eName', description: 'eDescription', category: 'eCat', url: 'eUrl', cost: 'eCost' };

// A field past the record's bound is not saved: the user is told which and
// by how much, and the field gets the focus.
function withinBounds(values) {
  const problems = recordProblems(values);
  if (!problems.length) return true;
  alert('کالا ذخیره نشد: ' + boundProblemsText(problems) + '.');
  const input = FIELD_INPUTS[problems[0].field];
  if (input) editorField(input).focus();
  return false;
}

// The record the save stands on: the one the editor opened on, null for a
// new product; undefined when the user chose not to go on because another
// window changed or removed it meanwhile (the list is read again then).
function recordToSave(session) {
  const id = editId;
  const record = id == null ? null : products.find((x) => x.id === id);
  if (id != null && !record) {
    return confirm('این کالا در پنجره دیگری حذف شده است. به‌عنوان کالای جدید ذخیره شود؟') ? null : undefined;
  }
  if (record && record !== session.product && JSON.stringify(record) !== session.openedAs
    && !confirm('این کالا پس از باز شدن ویرایشگر در پنجره دیگری تغییر کرده است. تغییرات شما جای آن را بگیرد؟')) {
    return undefined;
  }
  return record;
}

export async function saveEdit() {
  if (editorSaving) return;
  const session = editorSession;
  const form = formToSave(session);
  if (!form) return;
  const record = recordToSave(session);
  if (record === undefined || !duplicateSkuAccepted(form.sku, editId)) return;

  editorSaving = true;
  try {
    // A picture chosen but not yet reduced is waited for, and the stored one
    // still being read.
    while (session.pending) await session.pending;
    await session.pictureRead;
    const amounts = PRICE_FIELDS.map((field, i) => priceFromField(form.digits[i], field, session));
    if (!withinBounds(Object.fromEntries(PRICE_FIELDS.map((field, i) => [field, amounts[i]])))) return;
    const shown = session.product;
    // A product removed elsewhere and saved as new keeps the picture the
    // editor showed (its stored one went with it).
    const startPicture = shown ? { name: shown.imageName || '', data: session.openedPicture } : null;
    const picture = session.picture ? { name: session.picture.name, data: session.picture.data } : null;
    try {
      await saveProduct(record, { ...form, amounts, picture },
        { copies: session.picture ? session.picture.copies : null, startPicture });
    } catch (e) {
      // Memory is as the database has it; the editor stays open.
      alert('خطا در ذخیره کالا: ' + errorText(e));
      return;
    }
    closeModal();
  } finally {
    editorSaving = false;
  }
}

export async function removeProduct(id) {
  const p = findProduct(id);
  if (!p) return;
  if (!confirm('کالای «' + (p.name == null ? '' : p.name) + '» حذف شود؟')) return;
  try {
    await removeStoredProduct(p);
  } catch (e) {
    alert('خطا در حذف کالا: ' + errorText(e));
  }
}

// A chosen file is reduced at once; the preview shows the result. A file that
// cannot be decoded leaves the previous picture in place.
function onPictureChosen(ev) {
  const file = ev.target.files && ev.target.files[0];
  if (!file) return;
  const session = editorSession;
  const choice = ++session.choice;
  showPictureProblem('');
  const job = compressImage(file)
    .then(async (data) => {
      // The picture's copies (the list's thumbnail, the outputs' picture) are
      // made now, from the reduced picture, and saved with it.
      const copies = await makePictureCopies(data).catch(() => null);
      if (choice !== session.choice) return;
      session.picture = { name: file.name, data, copies };
      if (session === editorSession) showEditorPreview(data);
    }, (e) => {
      // Not taken: no file stays chosen, the previous picture stays, and the
      // line under the field says why.
      if (choice === session.choice && session === editorSession) {
        editorField('eImage').value = '';
        showPictureProblem(e instanceof PictureRefused ? e.message : UNDECODABLE_PICTURE);
      }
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
  showPictureProblem('');
  session.choice++;
  session.picture = { name: '', data: '', copies: null };
  editorField('eImage').value = '';
  showEditorPreview('');
}

// Enter in a one-line field saves, as the save button does (Escape closes
// through the dialogs).
function onEditorKey(ev) {
  if (ev.isComposing || !editorIsOpen()) return;
  if (ev.key === 'Enter' && ev.target.matches && ev.target.matches('#productModal input[type="text"]')) {
    ev.preventDefault();
    saveEdit();
  }
}

export function wireEditor() {
  editorField('eCostCurrency').innerHTML = CURRENCIES.map((c) => `<option value="${esc(c.code)}">${esc(c.label)}</option>`).join('');
  for (const el of priceInputs()) {
    el.addEventListener('input', () => reformatPriceField(el));
    el.addEventListener('focus', () => {
      if (el.value === '0') el.value = '';
    });
  }
  editorField('eImage').addEventListener('change', onPictureChosen);
  editorField('eRemovePicture').addEventListener('click', removePicture);
  editorField('eSave').addEventListener('click', saveEdit);
  editorField('eNewCategory').addEventListener('click', () => {
    const shown = editorField('eCategoryAdd').hidden;
    showCategoryAdd(shown);
    if (shown) editorField('eNewCategoryName').focus();
  });
  editorField('eAddCategory').addEventListener('click', addCategoryHere);
  // Enter here adds the category; it does not save the product.
  editorField('eNewCategoryName').addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' || ev.isComposing) return;
    ev.preventDefault();
    ev.stopPropagation();
    addCategoryHere();
  });
  editorField('eCancel').addEventListener('click', closeModalAsking);
  editorField('newProduct').addEventListener('click', openProductModal);
  editorField('eCat').addEventListener('change', () => noteCategoriesSeen());
  closeOnBackdrop('productModal', closeModalAsking);
  document.addEventListener('keydown', onEditorKey);
  // Changes made elsewhere (another window, the category manager) refill the
  // category select; the editor's own save closes it anyway.
  return {
    update(change) {
      if (editorIsOpen() && !editorSaving && (change.products || change.categories || change.replaced)) fillEditorCategories();
    },
  };
}
