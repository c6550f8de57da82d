// What the outputs carry: the list's visible products, narrowed by the
// "available only" box; and the line beside the output buttons saying so.

import { products, filtered } from './store.js';
import { AVAILABLE } from './product.js';
import { outputScopeText } from './output-scope-text.js';

function onlyAvailableBox() {
  return document.getElementById('onlyAvailableOutput');
}

// The products the list shows, in its order; the output tick box narrows
// them to available ones. Read at the moment an output is made.
export function outProducts() {
  const box = onlyAvailableBox();
  const list = filtered.slice();
  return box && box.checked ? list.filter((p) => p.status === AVAILABLE) : list;
}

export function showOutputScope() {
  const line = document.getElementById('outputScope');
  if (!line) return;
  const value = (id) => document.getElementById(id).value;
  const box = onlyAvailableBox();
  line.textContent = outputScopeText({
    total: products.length,
    listed: filtered.length,
    published: outProducts().length,
    search: value('q').trim(),
    category: value('cat'),
    status: value('st'),
    onlyAvailable: !!(box && box.checked),
  });
}

export function wireOutputScope() {
  onlyAvailableBox().addEventListener('change', showOutputScope);
}
