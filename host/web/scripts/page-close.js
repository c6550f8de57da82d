// When the page is hidden or closed, descriptions still waiting for their
// delayed save are written at once, and kept in localStorage too in case
// the page is gone before the database write lands.

import { pendingDescriptions, flushDescriptionSaves } from './list.js';
import { keepForRescue, forgetRescued } from './description-rescue.js';

function writePendingNow() {
  const pending = pendingDescriptions();
  if (!pending.length) return;
  try {
    keepForRescue(pending);
  } catch (e) {
    // Not this window's data to write, or no room: the save below still runs.
  }
  flushDescriptionSaves().then(forgetRescued);
}

export function wirePageClose() {
  window.addEventListener('pagehide', writePendingNow);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') writePendingNow();
  });
}
