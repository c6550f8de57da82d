// The one polite live region of the page: what was saved, made or failed
// is read out from here, whichever part of the page shows it.

let pending = 0;

export function say(text) {
  const region = document.getElementById('liveStatus');
  if (!region || !text) return;
  // Emptied first, so that the same message said twice is read twice.
  region.textContent = '';
  const turn = ++pending;
  requestAnimationFrame(() => {
    if (turn === pending) region.textContent = text;
  });
}
