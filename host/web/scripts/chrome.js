// The page around the views: the theme colour, the unit labels, and the
// "last change" counter.

import { appSettings, DEFAULT_COLOR, currencyLabel } from './settings.js';

export function showThemeColour() {
  document.documentElement.style.setProperty('--p', appSettings.color || DEFAULT_COLOR);
}

export function updateCurrencyUI() {
  const label = currencyLabel();
  const header = document.getElementById('mainPriceHeader');
  if (header) header.textContent = 'قیمت (' + label + ')';
  for (const el of document.querySelectorAll('[data-currency-label]')) el.textContent = label;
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
