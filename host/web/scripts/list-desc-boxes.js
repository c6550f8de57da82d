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

// The description's box in a row's markup: the textarea when `live`.
export function descBoxMarkup(p, live) {
  const id = esc(JSON.stringify(p.id));
  const text = esc(p.description);
  return live
    ? `<textarea class="inline-desc" data-id="${id}" placeholder="${DESC_PLACEHOLDER}">${text}</textarea>`
    : `<div class="inline-desc desc-text" tabindex="0" data-id="${id}" data-placeholder="${DESC_PLACEHOLDER}">${text}</div>`;
}

function descAsTextarea(box) {
  const area = document.createElement('textarea');
  area.className = 'inline-desc';
  area.dataset.id = box.dataset.id;
  area.placeholder = DESC_PLACEHOLDER;
  area.textContent = box.textContent;
  if (box.style.height) area.style.height = box.style.height; // a box the user made taller stays so
  box.replaceWith(area);
  return area;
}

function descAsText(area) {
  const box = document.createElement('div');
  box.className = 'inline-desc desc-text';
  box.dataset.id = area.dataset.id;
  box.dataset.placeholder = DESC_PLACEHOLDER;
  box.tabIndex = 0;
  box.textContent = area.value;
  if (area.style.height) box.style.height = area.style.height;
  area.replaceWith(box);
}

// Chunk bodies near the visible part, as the observer last reported or the
// rows module found them.
const descNearBodies = new WeakSet();
let descObserver = null;

// Gives the rows of `body` the boxes its nearness asks for.
export function descBoxesFollow(body) {
  if (descNearBodies.has(body)) {
    for (const box of body.querySelectorAll('div.inline-desc')) descAsTextarea(box);
  } else {
    for (const area of body.querySelectorAll('textarea.inline-desc')) {
      if (area !== document.activeElement) descAsText(area);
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
  if (box instanceof HTMLElement && box.matches('div.inline-desc')) descAsTextarea(box).focus();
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
