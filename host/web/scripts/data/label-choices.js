// The labels window's last choices (layout, custom size, what a label shows,
// copies), kept under their own key; and the numbers of
// labels typed for single products, held while the page is open.

import { keptChoices } from './window-choices.js';

export const LABEL_CHOICES_KEY = 'tovrelin_label_choices_v1';

export const { read: readLabelChoices, keep: keepLabelChoices } = keptChoices(LABEL_CHOICES_KEY);

// Product id -> the number of its labels as typed in its row (only where
// it was typed; the others take the number for every product).
const typedCopies = new Map();

export function ownCopies() {
  return typedCopies;
}

export function setOwnCopies(id, text) {
  typedCopies.set(id, text);
}

// The number for every product was typed: it stands for each of them again.
export function clearOwnCopies() {
  typedCopies.clear();
}
