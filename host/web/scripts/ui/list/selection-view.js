// Selecting products in the list: the toolbar button that turns it on and
// off, the rows' boxes (shift-click ticks a range of the shown list), the
// heading's box for every shown product, and the bar's actions.

import { filtered, findProduct } from '../../data/store.js';
import { AVAILABLE, UNAVAILABLE } from '../../core/product/product.js';
import { selecting, setSelecting, isSelected, setSelected } from '../../data/selection.js';
import { render, listShowTick, listShowSelectAll, listWatchRender } from './list-rows.js';
import { showSelectionCount, showSelectionBar } from './selection-bar.js';
import { openBulkPrice } from '../group/bulk-price-window.js';
import { openMove, markSelected, removeSelected } from '../group/group-actions.js';

// The product last ticked or unticked by a click: one end of a shift-click range.
let tickAnchor = null;

function setSelectionMode(on) {
  setSelecting(on);
  tickAnchor = null;
  showSelectionCount();
  // Every row shows its box, or loses it.
  render();
}

function rowProduct(el) {
  const box = el.closest('tr').querySelector('.inline-desc');
  return box ? findProduct(JSON.parse(box.dataset.id)) : null;
}

function tick(p, on) {
  setSelected(p, on);
  listShowTick(p, on);
}

function onRowTick(box, shiftKey) {
  const p = rowProduct(box);
  if (!p) return;
  const on = box.checked;
  const from = shiftKey && tickAnchor ? filtered.indexOf(tickAnchor) : -1;
  const to = from >= 0 ? filtered.indexOf(p) : -1;
  if (to >= 0) {
    for (let i = Math.min(from, to); i <= Math.max(from, to); i++) tick(filtered[i], on);
  } else {
    tick(p, on);
  }
  tickAnchor = p;
  showSelectionCount();
}

function onSelectShown(box) {
  const on = box.checked;
  for (const p of filtered) if (isSelected(p) !== on) tick(p, on);
  showSelectionCount();
}

function onBarAction(action) {
  if (action === 'price') openBulkPrice();
  else if (action === 'move') openMove();
  else if (action === 'available') markSelected(AVAILABLE);
  else if (action === 'unavailable') markSelected(UNAVAILABLE);
  else if (action === 'delete') removeSelected();
  else if (action === 'cancel') setSelectionMode(false);
}

export function wireSelection() {
  document.getElementById('selectMode').addEventListener('click', () => setSelectionMode(!selecting));
  const table = document.getElementById('rows');
  table.addEventListener('click', (ev) => {
    if (!selecting) return;
    const target = ev.target;
    if (target.matches && target.matches('input.row-tick')) {
      onRowTick(target, ev.shiftKey);
      return;
    }
    // The whole number cell answers, not only its small box.
    const cell = target.closest && target.closest('td.num');
    const box = cell && cell.querySelector('input.row-tick');
    if (box) {
      box.checked = !box.checked;
      onRowTick(box, ev.shiftKey);
    }
  });
  // A shift-click would also select the text between the two rows.
  table.addEventListener('mousedown', (ev) => {
    if (selecting && ev.shiftKey && ev.target.closest && ev.target.closest('td.num')) ev.preventDefault();
  });
  document.getElementById('selectShown').addEventListener('change', (ev) => onSelectShown(ev.target));
  document.getElementById('selectionBar').addEventListener('click', (ev) => {
    const button = ev.target.closest('button[data-group-action]');
    if (button) onBarAction(button.dataset.groupAction);
  });
  listWatchRender(showSelectionBar);
  listShowSelectAll();
  // Group changes and replaced data clear the ticks.
  return {
    update(change) {
      if (change.selection || change.replaced) showSelectionCount();
    },
  };
}
