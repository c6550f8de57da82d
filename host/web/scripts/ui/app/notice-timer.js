// Notices close by themselves after a while, so that none stays in the way;
// not while the pointer is on one or the keyboard is in it (the user is
// reading it or about to press its button).

export const NOTICE_LIFETIME = 30000;

// Runs close() once `box` has been left alone for `ms`; resolves nothing.
// Returns the function that stops the timer (the notice went another way).
export function closeLater(box, close, ms = NOTICE_LIFETIME) {
  let timer = null;
  const start = () => {
    clearTimeout(timer);
    timer = setTimeout(close, ms);
  };
  const hold = () => clearTimeout(timer);
  const leave = () => {
    if (!box.matches(':hover') && !box.contains(document.activeElement)) start();
  };
  box.addEventListener('pointerenter', hold);
  box.addEventListener('focusin', hold);
  box.addEventListener('pointerleave', leave);
  box.addEventListener('focusout', () => setTimeout(leave, 0));
  start();
  return () => {
    clearTimeout(timer);
    box.removeEventListener('pointerenter', hold);
    box.removeEventListener('focusin', hold);
    box.removeEventListener('pointerleave', leave);
  };
}
