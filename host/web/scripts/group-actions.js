// Actions on the ticked products besides the price change: moving them to a
// category, marking them available or unavailable, removing them.

import { fmt, esc, nowIso } from './format.js';
import { categories } from './storage.js';
import { categoryPatches, statusPatches } from './group-change.js';
import { closeOnBackdrop } from './chrome.js';
import { selectedProducts } from './selection.js';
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
  groupEl('moveModal').classList.add('show');
  groupEl('moveCategory').focus();
}

function closeMove() {
  groupEl('moveModal').classList.remove('show');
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
