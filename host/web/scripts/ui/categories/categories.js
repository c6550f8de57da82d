// Category manager: adds, renames and deletes the plain category names.

import { openDialog, closeDialog } from '../app/dialogs.js';
import { esc } from '../../core/text/format.js';
import {
  categories, addCategory as storeNewCategory, renameCategory as storeCategoryName, removeCategory, productsInCategory,
} from '../../data/categories.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { foldText } from '../../core/text/text-fold.js';
import { errorText } from '../../core/text/error-text.js';
import { say } from '../app/live-status.js';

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

function categoryWindowIsOpen() {
  return categoryEl('categoryModal').classList.contains('show');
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
      `<input type="text" id="catname-${i}" value="${esc(name)}" aria-label="نام دسته‌بندی ${esc(name)}">` +
      `<button type="button" class="btn small" data-category-action="rename" data-index="${i}">تغییر نام</button>` +
      `<button type="button" class="btn small danger" data-category-action="delete" data-index="${i}">حذف</button>` +
    '</div>').join('');
}

export function openCategoryModal() {
  renderCategoryList();
  openDialog('categoryModal', { focus: 'newCategoryName', onEscape: closeCategoryModal });
}

function closeCategoryModal() {
  closeDialog('categoryModal');
}

function addCategory() {
  const input = categoryEl('newCategoryName');
  const name = input.value.trim();
  if (!name) return;
  if (sameCategoryName(name) !== undefined) {
    alert('این دسته‌بندی از قبل وجود دارد.');
    return;
  }
  // No alert on success: the list shows the new name at once, and the
  // field is ready for the next one.
  try {
    storeNewCategory(name);
  } catch (e) {
    alert('خطا در ایجاد دسته‌بندی: ' + errorText(e));
    return;
  }
  input.value = '';
  input.focus();
  say(`دسته‌بندی «${name}» افزوده شد.`);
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
  try {
    await storeCategoryName(oldName, newName);
  } catch (e) {
    alert('خطا در تغییر نام دسته‌بندی: ' + errorText(e));
  }
}

function deleteCategory(name) {
  const count = productsInCategory(name);
  if (count) {
    alert('این دسته‌بندی ' + count + ' کالا دارد. ابتدا کالاها را حذف یا به دسته دیگری منتقل کنید.');
    return;
  }
  if (!confirm('دسته‌بندی «' + name + '» حذف شود؟')) return;
  removeCategory(name);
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
  return {
    update(change) {
      if ((change.categories || change.replaced) && categoryWindowIsOpen()) renderCategoryList();
    },
  };
}
