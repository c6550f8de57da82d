// What a window shows while another window of the page holds the data: a
// notice over the whole page, which takes no input, with the one button
// that takes the data over; and, while a window waits for another to hand
// the data over, why it waits.

import { takeOver } from './tab-lock.js';

const TEXTS = {
  passive: {
    title: 'Tovrelin در پنجره دیگری باز است',
    text: 'برای اینکه هیچ تغییری گم نشود، در هر زمان فقط یک پنجره اطلاعات فروشگاه را تغییر می‌دهد و اکنون آن پنجره دیگری است. این پنجره فهرست را فقط نشان می‌دهد و با هر تغییر در آن پنجره به‌روز می‌شود.',
    button: true,
  },
  waiting: {
    title: 'در انتظار پنجره دیگر Tovrelin',
    text: 'Tovrelin در پنجره دیگری هم باز است و آن پنجره هنوز کارش را تمام نکرده است. اگر در آن پنجره پیامی منتظر پاسخ شماست، به آن پاسخ دهید؛ این پنجره پس از آن خودکار آماده می‌شود.',
    button: false,
  },
};

function noticeEl(id) {
  return document.getElementById(id);
}

function showNotice(kind) {
  const { title, text, button } = TEXTS[kind];
  noticeEl('windowNoticeTitle').textContent = title;
  noticeEl('windowNoticeText').textContent = text;
  noticeEl('useThisWindow').hidden = !button;
  noticeEl('windowNotice').hidden = false;
  document.body.classList.add('window-passive');
}

export function showPassiveNotice() {
  showNotice('passive');
}

export function showWaitingNotice() {
  showNotice('waiting');
}

export function hideWindowNotice() {
  noticeEl('windowNotice').hidden = true;
  document.body.classList.remove('window-passive');
}

export function wireWindowNotice() {
  noticeEl('useThisWindow').addEventListener('click', () => {
    showWaitingNotice();
    takeOver();
  });
}
