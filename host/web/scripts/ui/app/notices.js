// Notices above the list: a line of text with its buttons, one per kind
// (a newer notice of a kind replaces the older one). They sit in the page's
// flow, under any window, and close by themselves after a while
// (notice-timer.js) or by their own buttons.

import { esc } from '../../core/text/format.js';
import { closeLater } from './notice-timer.js';
import { say } from './live-status.js';

// kind -> { box, stopTimer }
const shownNotices = new Map();

// Shows `text` with buttons [{ label, run }]; a button's run() decides
// whether the notice goes (hideNotice) or stays.
export function showNotice(kind, text, buttons = []) {
  hideNotice(kind);
  const box = document.createElement('div');
  box.className = 'notice';
  box.dataset.kind = kind;
  box.innerHTML = `<span class="notice-text">${esc(text)}</span>` +
    buttons.map((b, i) => `<button type="button" class="btn small light" data-index="${i}">${esc(b.label)}</button>`).join('');
  box.addEventListener('click', (ev) => {
    const button = ev.target.closest('button[data-index]');
    if (button) buttons[Number(button.dataset.index)].run();
  });
  document.getElementById('notices').appendChild(box);
  shownNotices.set(kind, { box, stopTimer: closeLater(box, () => hideNotice(kind)) });
  say(text);
}

export function hideNotice(kind) {
  const shown = shownNotices.get(kind);
  if (shown) {
    shown.stopTimer();
    shown.box.remove();
  }
  shownNotices.delete(kind);
}
