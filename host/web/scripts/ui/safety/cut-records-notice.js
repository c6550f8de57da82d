// The notice, once per start-up, that some stored records held more than
// the page can show (written before the bounds of a restore held): the list
// shows them cut; the store keeps them as they were until they are saved.

import { showNotice, hideNotice } from '../app/notices.js';
import { fmt } from '../../core/text/format.js';

export function showCutRecordsNotice(count) {
  showNotice('cut-records', fmt(count) + ' کالا متن یا داده‌ای بلندتر از حد مجاز داشت و در فهرست کوتاه‌شده نمایش داده می‌شود. با ذخیره هر کدام، همین متن کوتاه‌شده ذخیره می‌شود.',
    [{ label: 'بستن', run: () => hideNotice('cut-records') }]);
}
