// The rows' description boxes.
//
// The browser's form filling looks over every form control of the page
// (laying each one out) a moment after any control is added or removed.
// With a textarea in the rows, every refresh, sort, idle drawing step and
// scroll set that off, for 40-60 ms each time. So a row shows its
// description as text in a box of the same look, which the keyboard and the
// pointer reach like a textarea: it becomes one when it takes the focus, and
// text again when the focus leaves it.

import { esc } from './format.js';

const DESC_PLACEHOLDER = 'توضیحات کالا را وارد کنید...';

// The box's markup: a textarea when `editing`, else the text in a box of
// the same size. `idJson` is the product id as JSON, as the rows carry it.
function boxMarkup(idJson, text, editing) {
  const id = esc(idJson);
  return editing
    ? `<textarea class="inline-desc" data-id="${id}" placeholder="${DESC_PLACEHOLDER}">${esc(text)}</textarea>`
    : `<div class="inline-desc desc-text" tabindex="0" data-id="${id}" data-placeholder="${DESC_PLACEHOLDER}">${esc(text)}</div>`;
}

// The description's box in a row's markup.
export function descBoxMarkup(p) {
  return boxMarkup(JSON.stringify(p.id), p.description, false);
}

// Puts the other kind of box in place of `from`, with its text, the height
// the user may have given it and its saved mark; returns the new box.
function swapBox(from, editing) {
  const holder = document.createElement('template');
  holder.innerHTML = boxMarkup(from.dataset.id, editing ? from.textContent : from.value, editing);
  const to = holder.content.firstChild;
  if (from.style.height) to.style.height = from.style.height;
  if (from.classList.contains('saved')) to.classList.add('saved');
  from.replaceWith(to);
  return to;
}

// The box now shown for the same product as `box` (which a swap may have
// taken out), or null when its row is gone.
export function descCurrentBox(box) {
  if (box.isConnected) return box;
  return document.querySelector(`#rows .inline-desc[data-id="${CSS.escape(box.dataset.id)}"]`);
}

// Where the pointer went down on a text box: the caret goes there once it
// is a textarea.
let descPointerAt = null; // { box, x, y }

function textOffsetAt(box, x, y) {
  const at = document.caretPositionFromPoint
    ? document.caretPositionFromPoint(x, y)
    : document.caretRangeFromPoint && document.caretRangeFromPoint(x, y);
  if (!at) return null;
  const node = at.offsetNode || at.startContainer;
  const offset = at.offset !== undefined ? at.offset : at.startOffset;
  return node && node.parentNode === box && node.nodeType === Node.TEXT_NODE ? offset : null;
}

function onPointerDown(ev) {
  const box = ev.target;
  descPointerAt = box instanceof HTMLElement && box.matches('div.inline-desc') ? { box, x: ev.clientX, y: ev.clientY } : null;
}

function onFocusIn(ev) {
  const box = ev.target;
  if (!(box instanceof HTMLElement) || !box.matches('div.inline-desc')) return;
  const caret = descPointerAt && descPointerAt.box === box ? textOffsetAt(box, descPointerAt.x, descPointerAt.y) : null;
  descPointerAt = null;
  const area = swapBox(box, true);
  area.focus();
  const at = caret === null ? area.value.length : caret;
  area.setSelectionRange(at, at);
}

// Leaving the box makes it text again; a window losing the focus leaves it
// as it is, so the box is still being edited when the window comes back.
function onFocusOut(ev) {
  const area = ev.target;
  if (!(area instanceof HTMLTextAreaElement) || !area.classList.contains('inline-desc')) return;
  if (!area.isConnected || !document.hasFocus()) return;
  swapBox(area, false);
}

export function wireDescBoxes(table) {
  table.addEventListener('pointerdown', onPointerDown);
  table.addEventListener('focusin', onFocusIn);
  table.addEventListener('focusout', onFocusOut);
}
