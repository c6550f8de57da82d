'use strict';

// A shop whose data backup is larger than the longest text Chromium's engine
// can hold (2^29 - 24 characters): backed up through the button, restored
// into an empty browser through the file input, every record compared.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { usePage } = require('./harness');
const { VERSION } = require('./version');
const { watchDialogs } = require('./sheets-helpers');

const env = usePage();

const COUNT = Number(process.env.LARGE_COUNT) || 11000;
const PICTURE_CHARACTERS = 50000;
const LONGEST_TEXT = 2 ** 29 - 24;
const RESTORED = 'بازیابی با موفقیت انجام شد.';

// The shop's records, made the same way in every page that needs them: each
// picture a text of its own (a restore checks only that it is an image's
// data URL), Persian texts and the fields a record may carry.
function shopRecords({ count, pictureCharacters }) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const body = Array.from({ length: pictureCharacters }, (_, i) => alphabet[(i * 7 + (i >> 6)) % 64]).join('');
  const cats = ['ابزار', 'برق', 'لوازم‌التحریر', 'دارو "ویژه"'];
  const records = [];
  for (let id = 1; id <= count; id++) {
    const mark = [0, 6, 12].map((s) => alphabet[(id >> s) & 63]).join('');
    records.push({
      id, sku: 'SKU-' + id, name: 'کالای شماره ' + id, description: 'سطر یک\nسطر «دو» ' + id, category: cats[id % cats.length],
      price: id * 1000, discountPrice: id % 3 ? 0 : id * 900, status: id % 5 ? 'موجود' : 'ناموجود', stock: id % 5 ? 1 : 0,
      url: 'shop.example/p/' + id, imageName: 'p' + id + '.jpg',
      imageData: 'data:image/jpeg;base64,' + mark + body.slice(mark.length), updatedAt: new Date(Date.UTC(2025, 0, 1) + id * 1000).toISOString(),
    });
  }
  return records;
}

test('a backup larger than the engine\'s longest text backs up and restores, every record the same', { timeout: 20 * 60000 }, async () => {
  const shape = { count: COUNT, pictureCharacters: PICTURE_CHARACTERS };
  const made = `(${shopRecords.toString()})`;
  const { context, page } = await env.open();
  page.setDefaultTimeout(10 * 60000);
  await page.evaluate(async ({ made, shape }) => {
    await window.__tovrelin.storage.saveAll((0, eval)(made)(shape));
    window.__tovrelin.storage.saveCategoryText(JSON.stringify(['بی‌کالا']));
  }, { made, shape });
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true);
  const dialogs = watchDialogs(page);
  const offered = page.waitForEvent('download');
  await page.getByRole('button', { name: 'پشتیبان اطلاعات', exact: true }).click();
  // A refusal is an alert, and then no download comes.
  // (A listener, not a poll: nothing is left running once the download came.)
  const refused = new Promise((resolve) => page.once('dialog', (d) => resolve({ seen: [d.message()] })));
  const download = await Promise.race([offered, refused]);
  assert.deepEqual(download.seen, undefined, 'the backup is made');
  assert.equal(await download.failure(), null, 'the download is whole');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'large-backup-'));
  const file = path.join(dir, download.suggestedFilename());
  await download.saveAs(file);
  assert.deepEqual(dialogs.seen, [], 'no failure shown');
  const size = fs.statSync(file).size;
  assert.ok(size > LONGEST_TEXT, `the file (${size} bytes) is longer than the longest text`);
  const head = Buffer.alloc(200);
  const fd = fs.openSync(file, 'r');
  fs.readSync(fd, head, 0, 200, 0);
  fs.closeSync(fd);
  assert.match(head.toString('utf8'), new RegExp('^\\{\\n {2}"app": "tovrelin",\\n {2}"version": "' + VERSION.replace(/\./g, '\\.') + '",\\n {2}"createdAt": "'));
  await context.close();

  // An empty browser: the restore's safety copy holds nothing.
  const fresh = await env.open();
  fresh.page.setDefaultTimeout(10 * 60000);
  const freshDialogs = watchDialogs(fresh.page);
  await fresh.page.setInputFiles('#backupInput', file);
  const seen = await freshDialogs.until(new RegExp(RESTORED.replace('.', '\\.') + '|خطا'), 10 * 60000);
  assert.deepEqual(seen, [
    `تعداد ${COUNT} کالا بازیابی شود و اطلاعات فعلی جایگزین گردد؟`,
    'تنظیمات فروشگاه و متن تبلیغ هم از این فایل بازگردانده شود؟',
    RESTORED,
  ]);
  const differences = await fresh.page.evaluate(async ({ made, shape }) => {
    const expected = (0, eval)(made)(shape);
    const stored = (await window.__tovrelin.storage.readAll()).sort((a, b) => a.id - b.id);
    const wrong = [];
    if (stored.length !== expected.length) wrong.push(`${stored.length} records stored`);
    for (let i = 0; i < expected.length && wrong.length < 5; i++) {
      // Each record keeps its own key besides the fields it was made with.
      const { key, ...fields } = stored[i];
      if (JSON.stringify(fields) !== JSON.stringify(expected[i]) || !/^[0-9a-f]{32}$/.test(key)) wrong.push(`record ${expected[i].id}`);
    }
    const shown = window.__tovrelin.store.products;
    if (shown.length !== expected.length || shown.some((p, i) => p.id !== expected[i].id)) wrong.push('the list in memory');
    const categories = JSON.parse(localStorage.getItem('tovrelin_categories_v151'));
    if (JSON.stringify(categories) !== JSON.stringify(['ابزار', 'برق', 'بی‌کالا', 'دارو "ویژه"', 'لوازم‌التحریر'].sort(new Intl.Collator('fa').compare))) {
      wrong.push('categories ' + JSON.stringify(categories));
    }
    return wrong;
  }, { made, shape });
  assert.deepEqual(differences, []);
  assert.deepEqual(fresh.page.errors, []);
  await fresh.context.close();
  fs.rmSync(dir, { recursive: true, force: true });
});
