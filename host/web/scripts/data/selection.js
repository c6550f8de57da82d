// Which products are ticked in the list. By id, so that a ticked product
// stays ticked while search, filters and sort hide or move it.

import { products } from './store.js';

export let selecting = false;
const selectedIds = new Set();

export function setSelecting(on) {
  selecting = on;
  if (!on) selectedIds.clear();
}

export function isSelected(p) {
  return selectedIds.has(p.id);
}

export function setSelected(p, on) {
  if (on) selectedIds.add(p.id);
  else selectedIds.delete(p.id);
}

export function clearSelection() {
  selectedIds.clear();
}

// The ticked products that still exist, in list order.
export function selectedProducts() {
  return selectedIds.size ? products.filter((p) => selectedIds.has(p.id)) : [];
}
