// Number inputs that take digits of every script. A browser's number input
// drops Persian and Arabic-Indic digits, and refuses a pasted amount with
// separators or a unit word as a whole; here any text that holds digits goes
// in as its ASCII digits, where the caret is.

import { toAsciiDigits } from '../../core/text/text-fold.js';

function insertedText(ev) {
  if (ev.data != null) return ev.data;
  return ev.dataTransfer ? ev.dataTransfer.getData('text/plain') : '';
}

export function acceptDigitsOfEveryScript(input) {
  input.addEventListener('beforeinput', (ev) => {
    const text = insertedText(ev);
    const digits = toAsciiDigits(text).replace(/[^0-9]/g, '');
    // Plain ASCII digits, and keys that are no digit at all, are the input's own business.
    if (!digits || digits === text) return;
    ev.preventDefault();
    document.execCommand('insertText', false, digits);
  });
}
