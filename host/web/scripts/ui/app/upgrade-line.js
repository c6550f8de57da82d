// The first start after an older version moves the stored pictures out of
// their records, which takes a few seconds for a large shop: the list's
// place says so, and how far it has come, until the list is drawn.

import { fmt } from '../../core/text/format.js';
import { say } from './live-status.js';

const UPGRADE_TEXT = 'اطلاعات ذخیره‌شده برای این نسخه آماده می‌شود';

export function wireUpgradeLine() {
  let line = null;
  const showProgress = ({ done, total }) => {
    if (!line) {
      line = document.createElement('tbody');
      line.className = 'upgrade-line';
      document.getElementById('rows').prepend(line);
      say(UPGRADE_TEXT + '.');
    }
    line.innerHTML = `<tr class="empty-row"><td colspan="8">${UPGRADE_TEXT}: ${fmt(done)} از ${fmt(total)} کالا…</td></tr>`;
  };
  return {
    update(change) {
      if (change.upgrade) showProgress(change.upgrade);
      if (change.replaced && line) {
        line.remove();
        line = null;
      }
    },
  };
}
