import test from 'node:test';
import assert from 'node:assert/strict';
import { outputScopeText } from '../../host/web/scripts/core/outputs/output-scope-text.js';
import { priceModeNote, priceModeShowsPurchase } from '../../host/web/scripts/core/outputs/price-mode-text.js';
import { fileSizeText } from '../../host/web/scripts/core/text/file-size-text.js';

test('the outputs line names what narrows them, with Persian counts, and stays empty when nothing does', () => {
  const cases = [
    [{ total: 14, listed: 14, published: 14 }, ''],
    // A search that still matches every product narrows nothing.
    [{ total: 14, listed: 14, published: 14, search: 'a' }, ''],
    [{ total: 14, listed: 1, published: 1, search: 'S24' }, 'خروجی‌ها ۱ کالا از ۱۴ کالا را دارند (جست‌وجو: S24)'],
    [{ total: 14, listed: 3, published: 2, category: 'نور', status: 'موجود', search: 'لامپ' },
      'خروجی‌ها ۲ کالا از ۱۴ کالا را دارند (جست‌وجو: لامپ، دسته: نور، وضعیت: موجود)؛ Excel ۳ کالا'],
    // The box alone: the workbook still carries the whole list.
    [{ total: 14, listed: 14, published: 9, onlyAvailable: true }, 'خروجی‌ها ۹ کالا از ۱۴ کالا را دارند (فقط کالاهای موجود)؛ Excel ۱۴ کالا'],
    [{ total: 1200, listed: 0, published: 0, search: 'x' }, 'خروجی‌ها ۰ کالا از ۱٬۲۰۰ کالا را دارند (جست‌وجو: x)'],
  ];
  for (const [scope, text] of cases) assert.equal(outputScopeText(scope), text, JSON.stringify(scope));
});

test('each price mode says what it publishes; only "all" gives away the purchase price', () => {
  const modes = ['sale-discount', 'sale', 'wholesale', 'consumer', 'all'];
  const notes = modes.map(priceModeNote);
  assert.equal(new Set(notes).size, modes.length);
  assert.match(priceModeNote('all'), /قیمت خرید شما را می‌بیند/);
  for (const mode of modes.slice(0, 4)) assert.doesNotMatch(priceModeNote(mode), /خرید/, mode);
  // An unknown or empty mode publishes as the default does.
  assert.equal(priceModeNote('unknown'), priceModeNote('sale-discount'));
  assert.equal(priceModeNote(''), priceModeNote('sale-discount'));
  assert.deepEqual(modes.filter(priceModeShowsPurchase), ['all']);
});

test('file sizes read in bytes, kilobytes or megabytes, Persian digits', () => {
  const cases = [[0, '۰ بایت'], [1023, '۱٬۰۲۳ بایت'], [1024, '۱ کیلوبایت'], [511 * 1024 + 700, '۵۱۲ کیلوبایت'],
    [1024 * 1024, '۱ مگابایت'], [19.96 * 1024 * 1024, '۲۰ مگابایت'], [18.44 * 1024 * 1024, '۱۸٫۴ مگابایت']];
  for (const [bytes, text] of cases) assert.equal(fileSizeText(bytes), text, String(bytes));
});
