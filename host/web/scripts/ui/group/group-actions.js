// Actions on the ticked products besides the price change: moving them to a
// category, marking them available or unavailable, removing them.

import { openDialog, closeDialog } from '../app/dialogs.js';
import { fmt, esc, nowIso } from '../../core/text/format.js';
import { categories } from '../../data/categories.js';
import { categoryPatches, statusPatches } from '../../core/product/group-change.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { selectedProducts } from '../../data/selection.js';
import { commitPatches, commitRemovals } from './group-commit.js';

let moveList = [];

function groupEl(id) {
  return document.getElementById(id);
}

export function openMove() {
  moveList = selectedProducts();
  if (!moveList.length) return;
  const names = categories();
  if (!names.length) {
    alert('ابتدا یک دسته‌بندی ایجاد کنید.');
    return;
  }
  groupEl('moveText').textContent = `${fmt(moveList.length)} کالای انتخاب‌شده به این دسته‌بندی منتقل می‌شود:`;
  groupEl('moveCategory').innerHTML = names.map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
  openDialog('moveModal', { focus: 'moveCategory', onEscape: closeMove });
}

function closeMove() {
  closeDialog('moveModal');
  moveList = [];
}

async function applyMove() {
  const category = groupEl('moveCategory').value;
  const patches = categoryPatches(moveList, category, nowIso());
  closeMove();
  if (!patches.length) {
    alert(`همه کالاهای انتخاب‌شده از قبل در دسته‌بندی «${category}» هستند.`);
    return;
  }
  await commitPatches(patches, 'group-move', `دسته‌بندی ${fmt(patches.length)} کالا تغییر کرد`);
}

export async function markSelected(status) {
  const patches = statusPatches(selectedProducts(), status, nowIso());
  if (!patches.length) {
    alert(`همه کالاهای انتخاب‌شده از قبل «${status}» هستند.`);
    return;
  }
  await commitPatches(patches, 'group-status', `وضعیت ${fmt(patches.length)} کالا تغییر کرد`);
}

export async function removeSelected() {
  const list = selectedProducts();
  if (!list.length) return;
  if (!confirm(`${fmt(list.length)} کالای انتخاب‌شده حذف شود؟`)) return;
  await commitRemovals(list, 'group-delete', `${fmt(list.length)} کالا حذف شد`);
}

export function wireGroupActions() {
  groupEl('moveApply').addEventListener('click', applyMove);
  groupEl('moveCancel').addEventListener('click', closeMove);
  closeOnBackdrop('moveModal', closeMove);
}
