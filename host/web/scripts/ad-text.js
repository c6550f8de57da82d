// The ad-text box at the foot of the list: stored at every change, so that
// nothing typed waits for a later save; a refused save is reported once
// (not at every key) and the text stays in the box.

import { AD_TEXT_KEY } from './storage.js';
import { guardWriteNow } from './write-guard.js';

const AD_TEXT_SAVE_FAILED = 'خطا در ذخیره متن تبلیغات: ';

let adTextFailureShown = false;

function adTextBox() {
  return document.getElementById('adText');
}

export function showStoredAdText() {
  adTextBox().value = localStorage.getItem(AD_TEXT_KEY) || '';
}

export function currentAdText() {
  return adTextBox().value;
}

function saveAdText() {
  try {
    guardWriteNow(() => localStorage.setItem(AD_TEXT_KEY, adTextBox().value));
    adTextFailureShown = false;
  } catch (e) {
    if (adTextFailureShown) return;
    adTextFailureShown = true;
    alert(AD_TEXT_SAVE_FAILED + (e && e.message ? e.message : String(e)));
  }
}

export function wireAdText() {
  showStoredAdText();
  adTextBox().addEventListener('input', saveAdText);
}
