// The page around the views: the theme colour, the unit labels, and the
// "last change" counter.

import { appSettings, currencyLabel } from '../../data/settings.js';
import { themeColor } from '../../core/product/store-settings.js';
import { LIGHT_TEXT, readableInk, textColourOn } from '../../core/text/colour-contrast.js';

// The shop's colour, the text on it (white or dark, whichever reads) and
// the colour as text on the page's light boxes.
export function showThemeColour() {
  const colour = themeColor(appSettings.color);
  const on = textColourOn(colour);
  const style = document.documentElement.style;
  style.setProperty('--p', colour);
  style.setProperty('--on-p', on);
  style.setProperty('--p-ink', readableInk(colour, ['#ffffff', '#f3f6f8', '#e6f1f4']));
  // The header fades from the dark blue only under white text.
  style.setProperty('--top-from', on === LIGHT_TEXT ? 'var(--p2)' : colour);
}

// The unit's places are in the page's markup from the start: found once,
// and written only when the unit changes (every drawing of the list asks,
// and a look through a document of thousands of rows costs milliseconds).
let unitPlaces = null;
let unitShown = null;

export function updateCurrencyUI() {
  const label = currencyLabel();
  if (label === unitShown) return;
  unitShown = label;
  if (!unitPlaces) unitPlaces = [...document.querySelectorAll('[data-currency-label]')];
  const header = document.getElementById('mainPriceHeader');
  if (header) header.textContent = 'قیمت (' + label + ')';
  for (const el of unitPlaces) el.textContent = label;
}

export function showLastChange() {
  const el = document.getElementById('updated');
  if (el) el.textContent = new Date().toLocaleString('fa-IR');
}

// A click on a window's dark backdrop (not on its card) closes it. The press
// must start there too: selecting text in a field and letting go outside the
// card is no click on the backdrop.
export function closeOnBackdrop(modalId, close) {
  const modal = document.getElementById(modalId);
  let pressedOnBackdrop = false;
  modal.addEventListener('mousedown', (ev) => {
    pressedOnBackdrop = ev.target === modal;
  });
  modal.addEventListener('click', (ev) => {
    if (ev.target === modal && pressedOnBackdrop) close();
    pressedOnBackdrop = false;
  });
}

// The theme, the unit labels and the "last change" line follow the data.
export function wireChrome() {
  return {
    update(change) {
      if (change.settings || change.replaced) {
        showThemeColour();
        updateCurrencyUI();
      }
      if (!change.failed && (change.products || change.description !== undefined || change.replaced)) showLastChange();
    },
  };
}
