// A notice at the foot of the page after an operation that replaced data,
// with one button that puts the previous data back. A newer operation's
// notice takes its place.

let undoAction = null;

function undoEl(id) {
  return document.getElementById(id);
}

export function hideUndoNotice() {
  undoEl('undoNotice').hidden = true;
  undoAction = null;
}

// Shows `text`; with `onUndo`, the button "بازگرداندن" runs it.
export function showUndoNotice(text, onUndo = null) {
  undoEl('undoNoticeText').textContent = text;
  undoEl('undoButton').hidden = !onUndo;
  undoAction = onUndo;
  undoEl('undoNotice').hidden = false;
}

export function wireUndoNotice() {
  undoEl('undoButton').addEventListener('click', () => {
    if (undoAction) undoAction();
  });
  undoEl('undoClose').addEventListener('click', hideUndoNotice);
}
