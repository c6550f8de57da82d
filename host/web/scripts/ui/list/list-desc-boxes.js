// The rows' description boxes.
//
// The browser's form filling looks over every form control of the page
// (laying each one out) a moment after any control is added or removed.
// With a textarea in the rows, every refresh, sort, idle drawing step and
// scroll set that off, for 40-60 ms each time. So a row shows its
// description as text in a box of the same look, which the keyboard and the
// pointer reach like a textarea: it becomes one when it takes the focus, and
// text again when the focus leaves it.

import { esc } from '../../core/text/format.js';
import { isDescriptionHeld } from '../../data/description-saves.js';

const DESC_PLACEHOLDER = 'توضیحات کالا را وارد کنید...';
// Said by a box whose text, typed while another window held the data, is
// not stored yet.
const DESC_UNSAVED = 'ذخیره نشده: این متن پس از رفتن اطلاعات به پنجره دیگر نوشته شد و با «استفاده در این پنجره» ذخیره می‌شود.';
const DESC_NAME = 'توضیحات کالا';

// The box's markup: a textarea when `editing`, else the text in a box of
// the same size. `idJson` is the product id as JSON, as the rows carry it.
// An `unsaved` box says so, to the eye and to a screen reader.
function boxMarkup(idJson, text, editing, unsaved) {
  const id = esc(idJson);
  const mark = unsaved ? ` unsaved" title="${DESC_UNSAVED}" aria-description="${DESC_UNSAVED}` : '';
  return editing
    ? `<textarea class="inline-desc${mark}" data-id="${id}" aria-label="${DESC_NAME}" placeholder="${DESC_PLACEHOLDER}">${esc(text)}</textarea>`
    // A text box to screen readers too: it turns into one on the focus.
    : `<div class="inline-desc desc-text${mark}" role="textbox" aria-multiline="true" aria-label="${DESC_NAME}" tabindex="0" data-id="${id}" data-placeholder="${DESC_PLACEHOLDER}">${esc(text)}</div>`;
}

// The description's box in a row's markup.
export function descBoxMarkup(p) {
  return boxMarkup(JSON.stringify(p.id), p.description, false, isDescriptionHeld(p.id));
}

// Puts the other kind of box in place of `from`, with its text, the height
// the user may have given it and its saved mark; returns the new box.
function swapBox(from, editing) {
  const holder = document.createElement('template');
  holder.innerHTML = boxMarkup(from.dataset.id, editing ? from.textContent : from.value, editing,
    from.classList.contains('unsaved'));
  const to = holder.content.firstChild;
  if (from.style.height) to.style.height = from.style.height;
  if (from.classList.contains('saved')) to.classList.add('saved');
  from.replaceWith(to);
  return to;
}

// The boxes follow the texts held unsaved: marked while held, unmarked once
// queued for their save.
function markUnsaved(change) {
  if (!('held' in change)) return;
  const boxes = change.held === null
    ? document.querySelectorAll('#rows .inline-desc.unsaved')
    : document.querySelectorAll(`#rows .inline-desc[data-id="${CSS.escape(JSON.stringify(change.held))}"]`);
  for (const box of boxes) {
    const unsaved = change.held !== null;
    box.classList.toggle('unsaved', unsaved);
    if (unsaved) {
      box.title = DESC_UNSAVED;
      box.setAttribute('aria-description', DESC_UNSAVED);
    } else {
      box.removeAttribute('title');
      box.removeAttribute('aria-description');
    }
  }
}

// Redraws the rows, and gives a description box being typed in, if the
// redraw replaced it, back the focus and the caret: keys typed on go on
// into the same product's box.
export function keepingDescFocus(redraw) {
  const area = document.activeElement;
  const typing = area instanceof HTMLTextAreaElement && area.classList.contains('inline-desc') ? area : null;
  const caret = typing && [typing.selectionStart, typing.selectionEnd];
  redraw();
  if (!typing || typing.isConnected) return;
  const box = document.querySelector(`#rows .inline-desc[data-id="${CSS.escape(typing.dataset.id)}"]`);
  if (!box) return;
  box.focus({ preventScroll: true });
  const now = document.activeElement;
  if (!(now instanceof HTMLTextAreaElement) || !now.classList.contains('inline-desc')) return;
  const end = now.value.length;
  now.setSelectionRange(Math.min(caret[0], end), Math.min(caret[1], end));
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
  return { update: markUnsaved };
}
