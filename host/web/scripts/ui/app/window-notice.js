// What a window shows while another window of the page holds the data: a
// notice over the whole page, which takes no input, with the one button
// that takes the data over; and, while a window waits for another to hand
// the data over, why it waits.

import { takeOver } from '../../data/tab-lock.js';
import { heldDescriptionCount } from '../../data/description-saves.js';

// Shown while descriptions typed here after the data went away wait unsaved.
const HELD_TEXT = 'توضیحاتی که پس از رفتن اطلاعات به پنجره دیگر در این پنجره نوشتید هنوز ذخیره نشده است. با «استفاده در این پنجره» ذخیره می‌شود.';
import { holdPageFor, releasePage } from './dialogs.js';

const TEXTS = {
  passive: {
    title: 'Tovrelin در پنجره دیگری باز است',
    text: 'برای اینکه هیچ تغییری گم نشود، در هر زمان فقط یک پنجره اطلاعات فروشگاه را تغییر می‌دهد و اکنون آن پنجره دیگری است. این پنجره فهرست را فقط نشان می‌دهد و با هر تغییر در آن پنجره به‌روز می‌شود.',
    button: true,
  },
  // Another site's page opened this window while the shop works in another.
  opened: {
    title: 'Tovrelin در پنجره دیگری باز است',
    text: 'این پنجره را صفحه دیگری باز کرده است، نه خود Tovrelin؛ برای همین اطلاعات فروشگاه در پنجره‌ای می‌ماند که با آن کار می‌کنید و این پنجره فهرست را فقط نشان می‌دهد. اگر خودتان این پنجره را برای کار باز کرده‌اید، «استفاده در این پنجره» را بزنید.',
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

function showHeld() {
  const held = noticeEl('windowNoticeHeld');
  held.textContent = HELD_TEXT;
  held.hidden = heldDescriptionCount() === 0;
}

function showNotice(kind) {
  const { title, text, button } = TEXTS[kind];
  noticeEl('windowNoticeTitle').textContent = title;
  noticeEl('windowNoticeText').textContent = text;
  showHeld();
  noticeEl('useThisWindow').hidden = !button;
  noticeEl('windowNotice').hidden = false;
  document.body.classList.add('window-passive');
  holdPageWhenFree();
}

function typingIn(el) {
  return !!el && (el.matches('textarea, input[type="text"], input[type="search"], input:not([type])') || el.isContentEditable);
}

// The page behind shows the list only: the keyboard reaches the notice
// alone. Someone typing when the data go elsewhere keeps the box until
// leaving it, so no key is lost: what is typed there is held, marked
// unsaved, and saved on taking the data back.
function holdPageWhenFree() {
  const notice = noticeEl('windowNotice');
  const active = document.activeElement;
  if (!typingIn(active) || notice.contains(active)) {
    holdPageFor(notice);
    return;
  }
  // A redraw of the list gives the focus to the box that replaces this one,
  // so the focus is looked at again a moment after it leaves.
  active.addEventListener('blur', () => setTimeout(() => {
    if (!notice.hidden) holdPageWhenFree();
  }, 0), { once: true });
}

export function showPassiveNotice() {
  showNotice('passive');
}

export function showOpenedElsewhereNotice() {
  showNotice('opened');
}

export function showWaitingNotice() {
  showNotice('waiting');
}

export function hideWindowNotice() {
  noticeEl('windowNotice').hidden = true;
  document.body.classList.remove('window-passive');
  releasePage();
}

export function wireWindowNotice() {
  noticeEl('useThisWindow').addEventListener('click', () => {
    showWaitingNotice();
    takeOver();
  });
  return {
    update(change) {
      if ('held' in change) showHeld();
    },
  };
}
