// The window "نسخه‌های ایمنی": the safety copies with their time (Solar
// Hijri), reason and product count, the room they take, and "بازگردانی" for
// each.

import { listSafetyCopies } from './safety-copy-store.js';
import { restoreSafetyCopy, offerUndo } from './safety-copies.js';
import { safetyReasonText } from './safety-reasons.js';
import { fmt } from './format.js';
import { closeOnBackdrop } from './chrome.js';
import { restoreRow } from './restore-row.js';

let shownCopies = [];

function copiesEl(id) {
  return document.getElementById(id);
}

// About how much room `chars` characters of stored text take.
export function roomText(chars) {
  if (chars < 1024 * 1024) return 'حدود ' + fmt(Math.max(1, Math.round(chars / 1024))) + ' کیلوبایت';
  return 'حدود ' + fmt(Math.round(chars / (1024 * 1024) * 10) / 10) + ' مگابایت';
}

function copyTime(copy) {
  return new Date(copy.time).toLocaleString('fa-IR');
}

function copyRow(copy, index) {
  return restoreRow(index, copyTime(copy), safetyReasonText(copy.reason), fmt(copy.count) + ' کالا');
}

async function renderCopies() {
  const list = copiesEl('copiesList');
  try {
    const { copies, size } = await listSafetyCopies();
    shownCopies = copies;
    copiesEl('copiesSummary').textContent = copies.length
      ? fmt(copies.length) + ' نسخه، ' + roomText(size) + ' از فضای مرورگر'
      : '';
    list.replaceChildren(...copies.map(copyRow));
    if (!copies.length) list.innerHTML = '<div class="copies-empty">هنوز نسخه ایمنی‌ای ساخته نشده است.</div>';
  } catch (e) {
    shownCopies = [];
    copiesEl('copiesSummary').textContent = 'نسخه‌های ایمنی خوانده نشد: ' + (e && e.message ? e.message : String(e));
    list.replaceChildren();
  }
}

export async function openCopiesWindow() {
  await renderCopies();
  copiesEl('copiesModal').classList.add('show');
}

function closeCopiesWindow() {
  copiesEl('copiesModal').classList.remove('show');
}

async function onCopyClick(ev) {
  const button = ev.target.closest('button[data-index]');
  const copy = button && shownCopies[Number(button.dataset.index)];
  if (!copy) return;
  const question = 'اطلاعات فعلی با نسخه ایمنی ' + copyTime(copy) + ' (' + safetyReasonText(copy.reason) + '، '
    + fmt(copy.count) + ' کالا) جایگزین شود؟ کالاها، دسته‌بندی‌ها، تنظیمات فروشگاه و متن تبلیغات برمی‌گردند و اطلاعات فعلی هم در نسخه‌های ایمنی نگه داشته می‌شود.';
  if (!confirm(question)) return;
  let before;
  try {
    before = await restoreSafetyCopy(copy.id);
  } catch (e) {
    alert('خطا در بازگردانی نسخه ایمنی: ' + (e && e.message ? e.message : String(e)));
    await renderCopies();
    return;
  }
  closeCopiesWindow();
  offerUndo(before, 'نسخه ایمنی بازگردانده شد.');
}

export function wireCopiesWindow() {
  copiesEl('openCopies').addEventListener('click', openCopiesWindow);
  copiesEl('closeCopies').addEventListener('click', closeCopiesWindow);
  copiesEl('copiesList').addEventListener('click', onCopyClick);
  closeOnBackdrop('copiesModal', closeCopiesWindow);
}
