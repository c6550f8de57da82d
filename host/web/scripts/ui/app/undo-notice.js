// A notice at the foot of the page after an operation that replaced data,
// with one button that puts the previous data back. A newer operation's
// notice takes its place. It sits under the windows (never over their
// buttons) and closes by itself after a while (notice-timer.js).

import { closeLater } from './notice-timer.js';

import { say } from './live-status.js';

let undoAction = null;
let stopTimer = () => {};

function undoEl(id) {
  return document.getElementById(id);
}

export function hideUndoNotice() {
  stopTimer();
  undoEl('undoNotice').hidden = true;
  undoAction = null;
}

// Shows `text`; with `onUndo`, the button "بازگرداندن" runs it.
export function showUndoNotice(text, onUndo = null) {
  undoEl('undoNoticeText').textContent = text;
  say(text);
  undoEl('undoButton').hidden = !onUndo;
  undoAction = onUndo;
  undoEl('undoNotice').hidden = false;
  stopTimer();
  stopTimer = closeLater(undoEl('undoNotice'), hideUndoNotice);
}

export function wireUndoNotice() {
  undoEl('undoButton').addEventListener('click', () => {
    if (undoAction) undoAction();
  });
  undoEl('undoClose').addEventListener('click', hideUndoNotice);
}
