// The rows' description boxes.
//
// The browser's form filling looks over every form control of the page
// (laying each one out, off screen too) a moment after any control is added
// or removed; with a textarea in every row, each refresh, sort or idle
// drawing step was followed by 50-250 ms of that. So only rows near the
// visible part hold a real textarea; the others show their description in a
// box of the same size, made a textarea when its chunk comes near view, and
// made text again once far away (unless it has the focus).

import { esc } from './format.js';

const DESC_PLACEHOLDER = 'توضیحات کالا را وارد کنید...';
const DESC_NEAR_MARGIN = '600px 0px'; // as the thumbnails: ready before they show

// The box's markup: a textarea when `live`, else the text in a box of the
// same size that the keyboard can still reach. `idJson` is the product id
// as JSON, as the rows carry it.
function boxMarkup(idJson, text, live) {
  const id = esc(idJson);
  return live
    ? `<textarea class="inline-desc" data-id="${id}" placeholder="${DESC_PLACEHOLDER}">${esc(text)}</textarea>`
    : `<div class="inline-desc desc-text" tabindex="0" data-id="${id}" data-placeholder="${DESC_PLACEHOLDER}">${esc(text)}</div>`;
}

// The description's box in a row's markup: the textarea when `live`.
export function descBoxMarkup(p, live) {
  return boxMarkup(JSON.stringify(p.id), p.description, live);
}

// Puts the other kind of box in place of `from`, with its text and the
// height the user may have given it; returns the new box.
function swapBox(from, live) {
  const holder = document.createElement('template');
  holder.innerHTML = boxMarkup(from.dataset.id, live ? from.textContent : from.value, live);
  const to = holder.content.firstChild;
  if (from.style.height) to.style.height = from.style.height;
  from.replaceWith(to);
  return to;
}

// Chunk bodies near the visible part, as the observer last reported or the
// rows module found them.
const descNearBodies = new WeakSet();
let descObserver = null;

// Gives the rows of `body` the boxes its nearness asks for.
export function descBoxesFollow(body) {
  if (descNearBodies.has(body)) {
    for (const box of body.querySelectorAll('div.inline-desc')) swapBox(box, true);
  } else {
    for (const area of body.querySelectorAll('textarea.inline-desc')) {
      if (area !== document.activeElement) swapBox(area, false);
    }
  }
}

// The rows module found `body` near view (before the observer could say).
export function descBodyNear(body) {
  descNearBodies.add(body);
}

export function descBodyIsNear(body) {
  return descNearBodies.has(body);
}

// A box reached by the keyboard (Tab) before its chunk came near view
// becomes a textarea at once, with the focus.
function onBoxFocus(ev) {
  const box = ev.target;
  if (box instanceof HTMLElement && box.matches('div.inline-desc')) swapBox(box, true).focus();
}

export function descWatchBody(body) {
  body.addEventListener('focusin', onBoxFocus);
  if (!descObserver) {
    descObserver = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (entry.isIntersecting) descNearBodies.add(entry.target);
        else descNearBodies.delete(entry.target);
        descBoxesFollow(entry.target);
      }
    }, { root: document.querySelector('.table-box'), rootMargin: DESC_NEAR_MARGIN });
  }
  descObserver.observe(body);
}
