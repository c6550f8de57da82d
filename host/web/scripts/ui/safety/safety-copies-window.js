// The window "نسخه‌های ایمنی": the safety copies with their time (Solar
// Hijri), reason and product count, the room they take, and "بازگردانی" for
// each.

import { openDialog, closeDialog } from '../app/dialogs.js';
import { listSafetyCopies, clearSafetyCopies } from '../../data/safety-copy-store.js';
import { whileBusy } from '../../data/write-guard.js';
import { errorText } from '../../core/text/error-text.js';
import { restoreSafetyCopy } from '../../data/safety-copies.js';
import { offerUndo } from './undo-offer.js';
import { safetyReasonText } from '../../core/safety/safety-reasons.js';
import { fmt } from '../../core/text/format.js';
import { closeOnBackdrop } from '../app/chrome.js';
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
    copiesEl('dropAllCopies').hidden = !copies.length;
    if (!copies.length) list.innerHTML = '<div class="copies-empty">هنوز نسخه ایمنی‌ای ساخته نشده است.</div>';
  } catch (e) {
    shownCopies = [];
    copiesEl('copiesSummary').textContent = 'نسخه‌های ایمنی خوانده نشد: ' + errorText(e);
    list.replaceChildren();
  }
}

export async function openCopiesWindow() {
  await renderCopies();
  openDialog('copiesModal', { onEscape: closeCopiesWindow });
}

function closeCopiesWindow() {
  closeDialog('copiesModal');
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
    alert('خطا در بازگردانی نسخه ایمنی: ' + errorText(e));
    await renderCopies();
    return;
  }
  closeCopiesWindow();
  offerUndo(before, 'نسخه ایمنی بازگردانده شد.');
}

// For a user who wants nothing of the shop left in this browser.
async function dropAllCopies() {
  if (!confirm('همه نسخه‌های ایمنی حذف شود؟ پس از این، اطلاعات پیش از عملیات‌های گذشته دیگر بازگرداندنی نیست.')) return;
  try {
    await whileBusy(clearSafetyCopies);
  } catch (e) {
    alert('خطا در حذف نسخه‌های ایمنی: ' + errorText(e));
  }
  await renderCopies();
}

export function wireCopiesWindow() {
  copiesEl('dropAllCopies').addEventListener('click', dropAllCopies);
  copiesEl('openCopies').addEventListener('click', openCopiesWindow);
  copiesEl('closeCopies').addEventListener('click', closeCopiesWindow);
  copiesEl('copiesList').addEventListener('click', onCopyClick);
  closeOnBackdrop('copiesModal', closeCopiesWindow);
}
