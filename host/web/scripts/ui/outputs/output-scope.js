// What the outputs carry: the list's visible products, narrowed by the
// "available only" box; and the line beside the output buttons saying so.

import { products, filtered } from '../../data/store.js';
import { selecting, selectedProducts } from '../../data/selection.js';
import { AVAILABLE, callsForPrice } from '../../core/product/product.js';
import { outputScopeText } from '../../core/outputs/output-scope-text.js';

function onlyAvailableBox() {
  return document.getElementById('onlyAvailableOutput');
}

// The products the list shows, in its order; the output tick box narrows
// them to available ones. Read at the moment an output is made.
export function outProducts() {
  const box = onlyAvailableBox();
  const list = filtered.slice();
  // A product the shop gives its price for on asking is on sale.
  return box && box.checked ? list.filter((p) => p.status === AVAILABLE || callsForPrice(p)) : list;
}

// What a window that makes something of products works on: the ticked
// products, or the outputs' products when none is ticked; and which.
export function tickedOrShown() {
  const ticked = selecting ? selectedProducts() : [];
  if (ticked.length) return { list: ticked, ticked: true };
  const list = outProducts();
  return { list, ticked: false, listNarrowed: list.length < products.length };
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
  return {
    update(change) {
      if (change.shown) showOutputScope();
    },
  };
}
