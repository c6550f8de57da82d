// What the selection looks like around the table: the toolbar button's
// state, the bar with its count, and the wider number column for the boxes.

import { fmt } from '../../core/text/format.js';
import { selecting, selectedProducts } from '../../data/selection.js';
import { listShowSelectAll } from './list-rows.js';

export function selectionCountText(n) {
  return fmt(n) + ' کالا انتخاب شده';
}

// The bar and the toolbar button; the list calls this after each drawing.
export function showSelectionBar() {
  const bar = document.getElementById('selectionBar');
  if (!selecting && bar.hidden) return; // off, and shown as off: nothing to do on a keystroke
  const count = selecting ? selectedProducts().length : 0;
  bar.hidden = !selecting;
  document.getElementById('selectMode').setAttribute('aria-pressed', String(selecting));
  document.querySelector('.table-box').classList.toggle('selecting', selecting);
  document.getElementById('selectionCount').textContent = selectionCountText(count);
  for (const button of document.querySelectorAll('#selectionBar [data-group-action]')) {
    const action = button.dataset.groupAction;
    // Without a selection the price change works on the shown products.
    if (action !== 'price' && action !== 'cancel') button.disabled = count === 0;
  }
}

export function showSelectionCount() {
  showSelectionBar();
  listShowSelectAll();
}
