// Every window of the page as a modal dialog: it takes the focus when it
// opens, keeps it inside while open, closes with
// Escape through the window's own close (which asks where typed input would
// be lost), and gives the focus back to what opened it.
//
// The notice over a window that does not hold the data sits above every
// window: while it shows, it alone takes input.

// What a window asks before typed input would be lost.
export const UNSAVED_QUESTION = 'تغییرات ذخیره‌نشده از بین می‌رود. بسته شود؟';

const open = []; // { modal, findOpener, onEscape }, the top window last
let notice = null;

const FOCUSABLE = 'a[href], button, input, select, textarea, summary, [tabindex]';

function byId(modal) {
  return typeof modal === 'string' ? document.getElementById(modal) : modal;
}

function visible(el) {
  return !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length);
}

function focusables(box) {
  return [...box.querySelectorAll(FOCUSABLE)]
    .filter((el) => el.tabIndex >= 0 && !el.disabled && !el.closest('[inert]') && visible(el));
}

function topHolder() {
  if (notice) return notice;
  return open.length ? open[open.length - 1].modal : null;
}

// Under the window notice the whole page is inert. A window of the page
// needs no more than its backdrop, aria-modal and the Tab loop: making the
// page inert for each window stalled Chrome for over 30 s once the list
// held a 32,767-character description.
function refreshInert() {
  for (const child of document.body.children) {
    // The live region keeps speaking whatever window is open.
    if (child.tagName === 'SCRIPT' || child.hasAttribute('aria-live')) continue;
    child.inert = !!notice && child !== notice;
  }
}

function focusInside(box, first) {
  const target = first && box.contains(first) && visible(first) ? first : focusables(box)[0];
  (target || box).focus();
}

export function dialogIsOpen(modal) {
  const el = byId(modal);
  return open.some((entry) => entry.modal === el);
}

/**
 * Shows the window `modal` (an element or its id) and moves the focus to
 * `focus` (an element or id inside it; its first control when left out).
 * Escape calls `onEscape`, the window's own close.
 */
export function openDialog(modal, { focus, onEscape } = {}) {
  const el = byId(modal);
  if (!dialogIsOpen(el)) {
    const active = document.activeElement;
    open.push({ modal: el, findOpener: findAgain(active && active !== document.body ? active : null), onEscape });
  } else if (onEscape) {
    open.find((entry) => entry.modal === el).onEscape = onEscape;
  }
  el.classList.add('show');
  refreshInert();
  if (!notice) focusInside(el, byId(focus));
}

// How to find the opener again should its part of the page be drawn anew
// meanwhile (a saved product redraws the list): by its id, or by its place
// inside the nearest part that has an id. The place is the path of child
// positions down to it, which costs the depth of the page rather than a
// count of every control in a list of thousands of rows.
function findAgain(opener) {
  if (!opener) return () => null;
  if (opener.id) return () => (opener.isConnected ? opener : document.getElementById(opener.id));
  const part = opener.parentElement && opener.parentElement.closest('[id]');
  if (!part) return () => (opener.isConnected ? opener : null);
  const partId = part.id;
  const path = [];
  for (let at = opener; at !== part; at = at.parentElement) path.unshift(Array.prototype.indexOf.call(at.parentElement.children, at));
  return () => {
    if (opener.isConnected) return opener;
    let again = document.getElementById(partId);
    for (const i of path) again = again && again.children[i];
    return again && again.tagName === opener.tagName ? again : null;
  };
}

// Where the focus goes back to: the opener, or, when the opener sits in a
// closed menu, the menu's own button.
function returnTarget(entry) {
  let el = entry.findOpener();
  if (!el) return null;
  // A button of the empty-shop notice stands in for a toolbar button; once
  // the notice has gone, the toolbar's own takes the focus.
  if (!visible(el) && el.dataset.click) el = document.getElementById(el.dataset.click);
  if (!el) return null;
  const menu = el.closest('details');
  if (menu && !menu.open) return menu.querySelector('summary');
  return el;
}

export function closeDialog(modal) {
  const el = byId(modal);
  el.classList.remove('show');
  const at = open.findIndex((entry) => entry.modal === el);
  if (at < 0) return;
  const [entry] = open.splice(at, 1);
  refreshInert();
  if (notice) return;
  // Only the window on top hands the focus back; one closed beneath it
  // leaves the focus where it is.
  if (at !== open.length) return;
  const back = returnTarget(entry);
  const holder = topHolder();
  if (back && visible(back) && (!holder || holder.contains(back))) back.focus();
  else if (holder) focusInside(holder);
}

// The notice over a window that does not hold the data.
export function holdPageFor(el) {
  notice = el;
  refreshInert();
  focusInside(el);
}

export function releasePage() {
  notice = null;
  refreshInert();
  const holder = topHolder();
  if (holder) focusInside(holder);
}

// Tab and Shift+Tab go round the controls of the window on top.
function keepFocusInside(ev, holder) {
  const items = focusables(holder);
  if (!items.length) {
    ev.preventDefault();
    holder.focus();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const active = document.activeElement;
  if (!holder.contains(active)) {
    ev.preventDefault();
    (ev.shiftKey ? last : first).focus();
  } else if (ev.shiftKey && (active === first || active === holder)) {
    ev.preventDefault();
    last.focus();
  } else if (!ev.shiftKey && active === last) {
    ev.preventDefault();
    first.focus();
  }
}

function onKey(ev) {
  if (ev.isComposing) return;
  const holder = topHolder();
  if (!holder) return;
  if (ev.key === 'Tab') keepFocusInside(ev, holder);
  else if (ev.key === 'Escape' && !notice) {
    const entry = open[open.length - 1];
    ev.preventDefault();
    if (entry.onEscape) entry.onEscape();
    else closeDialog(entry.modal);
  }
}

export function wireDialogs() {
  document.addEventListener('keydown', onKey);
}
