// Category manager: adds, renames and deletes the plain category names.

import { products } from './store.js';
import { esc } from './format.js';
import { categories, savedCategories, saveCategories, saveAll } from './storage.js';
import { apply, fillCats } from './list.js';
import { closeOnBackdrop } from './chrome.js';
import { foldText } from './text-fold.js';
import { errorText } from './error-text.js';

// The names behind the rows last drawn, by position. Row buttons carry only
// their position, so no character of a name can break the markup or a handler.
let categoryRows = [];

function categoryEl(id) {
  return document.getElementById(id);
}

// The category other than `except` whose name reads the same as `name` by
// the folding rule ("لپ تاپ" and "لپ‌تاپ" are one), or undefined.
function sameCategoryName(name, except) {
  const folded = foldText(name);
  return categories().find((c) => c !== except && foldText(c) === folded);
}

function refreshAfterCategoryChange() {
  fillCats();
  apply();
  renderCategoryList();
}

function renderCategoryList() {
  categoryRows = categories();
  const box = categoryEl('categoryList');
  if (!categoryRows.length) {
    box.innerHTML = '<div class="category-empty">دسته‌بندی‌ای وجود ندارد.</div>';
    return;
  }
  box.innerHTML = categoryRows.map((name, i) =>
    '<div class="category-item">' +
      `<input type="text" id="catname-${i}" value="${esc(name)}">` +
      `<button type="button" class="btn small" data-category-action="rename" data-index="${i}">تغییر نام</button>` +
      `<button type="button" class="btn small danger" data-category-action="delete" data-index="${i}">حذف</button>` +
    '</div>').join('');
}

export function openCategoryModal() {
  renderCategoryList();
  categoryEl('categoryModal').classList.add('show');
  categoryEl('newCategoryName').focus();
}

function closeCategoryModal() {
  categoryEl('categoryModal').classList.remove('show');
}

function addCategory() {
  const input = categoryEl('newCategoryName');
  const name = input.value.trim();
  if (!name) return;
  if (sameCategoryName(name) !== undefined) {
    alert('این دسته‌بندی از قبل وجود دارد.');
    return;
  }
  saveCategories([...savedCategories(), name]);
  input.value = '';
  refreshAfterCategoryChange();
  alert('دسته‌بندی ایجاد شد. اکنون می‌توانید کالاهای این دسته را تعریف کنید.');
}

// Renames the category of row `index` (whose name was `oldName`) to the text
// of the row's field. Products move with it; two categories never merge.
async function renameCategory(index, oldName) {
  const field = categoryEl('catname-' + index);
  const newName = field ? field.value.trim() : '';
  if (!newName || newName === oldName) return;
  // A new spelling of the same name is a rename; the name of another is not.
  if (sameCategoryName(newName, oldName) !== undefined) {
    alert('نام دسته‌بندی تکراری است.');
    return;
  }
  const savedBefore = savedCategories();
  const moved = products.filter((p) => p.category === oldName);
  moved.forEach((p) => { p.category = newName; });
  const saved = savedBefore.map((c) => (c === oldName ? newName : c));
  if (!savedBefore.includes(oldName)) saved.push(newName);
  saveCategories(saved);
  try {
    await saveAll(products);
  } catch (e) {
    // The database still has the old name: so must memory and the saved list.
    moved.forEach((p) => { p.category = oldName; });
    saveCategories(savedBefore);
    refreshAfterCategoryChange();
    alert('خطا در تغییر نام دسته‌بندی: ' + errorText(e));
    return;
  }
  refreshAfterCategoryChange();
}

function deleteCategory(name) {
  const count = products.filter((p) => p.category === name).length;
  if (count) {
    alert('این دسته‌بندی ' + count + ' کالا دارد. ابتدا کالاها را حذف یا به دسته دیگری منتقل کنید.');
    return;
  }
  if (!confirm('دسته‌بندی «' + name + '» حذف شود؟')) return;
  saveCategories(savedCategories().filter((c) => c !== name));
  refreshAfterCategoryChange();
}

function onCategoryRowClick(ev) {
  const button = ev.target.closest('button[data-category-action]');
  if (!button) return;
  const index = Number(button.dataset.index);
  const name = categoryRows[index];
  if (name === undefined) return;
  if (button.dataset.categoryAction === 'rename') renameCategory(index, name);
  else deleteCategory(name);
}

export function wireCategories() {
  categoryEl('categoryList').addEventListener('click', onCategoryRowClick);
  categoryEl('addCategory').addEventListener('click', addCategory);
  categoryEl('newCategoryName').addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' || ev.isComposing) return;
    ev.preventDefault();
    addCategory();
  });
  categoryEl('closeCategories').addEventListener('click', closeCategoryModal);
  categoryEl('openCategories').addEventListener('click', openCategoryModal);
  closeOnBackdrop('categoryModal', closeCategoryModal);
}
