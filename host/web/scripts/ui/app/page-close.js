// When the page is hidden or closed, descriptions still waiting for their
// delayed save are written at once. Descriptions typed while another
// window holds the data cannot be written from here: closing the page then
// asks first (the browser's own question), so they are not lost unsaid.

import { savePendingNow, heldDescriptionCount } from '../../data/description-saves.js';

export function wirePageClose() {
  window.addEventListener('pagehide', savePendingNow);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') savePendingNow();
  });
  window.addEventListener('beforeunload', (ev) => {
    if (heldDescriptionCount() > 0) ev.preventDefault();
  });
}
