// The ad-text box at the foot of the list: stored at every change, so that
// nothing typed waits for a later save; a refused save is reported once
// (not at every key) and the text stays in the box.

import { adText, setAdText } from '../../data/ad-text.js';
import { errorText } from '../../core/text/error-text.js';

const AD_TEXT_SAVE_FAILED = 'خطا در ذخیره متن تبلیغات: ';

let adTextFailureShown = false;

function adTextBox() {
  return document.getElementById('adText');
}

export function showStoredAdText() {
  adTextBox().value = adText();
}

function saveAdText() {
  try {
    setAdText(adTextBox().value);
    adTextFailureShown = false;
  } catch (e) {
    if (adTextFailureShown) return;
    adTextFailureShown = true;
    alert(AD_TEXT_SAVE_FAILED + errorText(e));
  }
}

export function wireAdText() {
  showStoredAdText();
  adTextBox().addEventListener('input', saveAdText);
  return {
    update(change) {
      // Another PC's ad text arrives by sync; the box being typed in keeps its text.
      if (change.replaced || (change.adText && document.activeElement !== adTextBox())) showStoredAdText();
    },
  };
}
