'use strict';

// Which window holds the data when windows come and go: a window that
// another site's page opened does not take the data from the shop's window,
// and when the window holding the data goes, one left open takes them by
// itself and writes what was typed in it.

const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { before, after } = require('node:test');
const { usePage } = require('./harness');
const { openWith } = require('./sheets-helpers');
const { productModal, saveAndClose, productRow } = require('./editor-helpers');
const { storedState, waitUntil, noticeShown } = require('./safety-helpers');
const { descriptionArea, shownDescription } = require('./list-helpers');

const env = usePage();

const AV = 'موجود';
const PASSIVE = 'Tovrelin در پنجره دیگری باز است';
const OPENED_TEXT = /^این پنجره را صفحه دیگری باز کرده است/;
const HOLDER_GONE = 'پنجره‌ای که اطلاعات در آن باز بود بسته شد؛ اکنون این پنجره اطلاعات را نگه می‌دارد.';
const HELD_SAVED = 'توضیحاتی که در این پنجره نوشتید ذخیره شد.';

const SHOP = [
  { id: 1, name: 'پیچ', category: 'ابزار', price: 100, status: AV, description: '' },
  { id: 2, name: 'مهره', category: 'ابزار', price: 200, status: AV, description: '' },
];

// Another site: a page on another port of 127.0.0.1, as any local program
// or web page could serve.
let elsewhere;
let elsewhereUrl;
before(async () => {
  elsewhere = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><title>elsewhere</title><p>another site</p>');
  });
  await new Promise((resolve) => elsewhere.listen(0, '127.0.0.1', resolve));
  elsewhereUrl = `http://127.0.0.1:${elsewhere.address().port}/`;
});
after(() => new Promise((resolve) => elsewhere.close(resolve)));

async function ready(page) {
  page.dialogSeen = [];
  page.on('dialog', (d) => { page.dialogSeen.push(d.message()); d.accept(); });
  await page.waitForFunction(() => window.__tovrelinReady === true);
  return page;
}

// `from` calls window.open on the page's address; resolves with the new window, started.
async function openFrom(from, features = '') {
  const opened = from.context().waitForEvent('page');
  await from.evaluate(([url, f]) => { window.open(url, '_blank', f); }, [env.appUrl, features]);
  return ready(await opened);
}

async function openEditor(page, name) {
  await productRow(page, name).getByRole('button', { name: 'ویرایش' }).click();
  await productModal(page).waitFor({ state: 'visible' });
}

function noticeText(page) {
  return page.locator('#windowNoticeText').textContent();
}

for (const features of ['', 'noopener,noreferrer']) {
  test(`a window another site opens (${features || 'with its opener'}) shows the data only; the shop's editor still saves`, async () => {
    const { context, page: shop, dialogs } = await openWith(env, { products: SHOP, categories: ['ابزار'] });
    await openEditor(shop, 'پیچ');
    await shop.fill('#eName', 'پیچ بلند');

    const foreign = await context.newPage();
    await foreign.goto(elsewhereUrl);
    const opened = await openFrom(foreign, features);
    assert.equal(await noticeShown(opened), PASSIVE);
    assert.match(await noticeText(opened), OPENED_TEXT);
    assert.equal(await noticeShown(shop), null, 'the shop keeps the data');
    // It shows the list, and cannot write.
    await waitUntil(async () => (await shownDescription(opened, 2)) === '', 'the list to be shown');
    const refused = await opened.evaluate(() => saveOne({ id: 9, name: 'x' }).then(() => 'written', (e) => e.message));
    assert.match(refused, /این پنجره اکنون فعال نیست/);

    await saveAndClose(shop);
    assert.equal((await storedState(shop)).products.find((p) => p.id === 1).name, 'پیچ بلند');
    await waitUntil(async () => (await opened.locator('#rows').textContent()).includes('پیچ بلند'), 'the other window to follow');

    // Asked, it takes the data.
    await opened.getByRole('button', { name: 'استفاده در این پنجره' }).click();
    await waitUntil(async () => (await noticeShown(opened)) === null, 'the data to come to the opened window');
    assert.equal(await noticeShown(shop), PASSIVE);
    assert.deepEqual([dialogs.seen, opened.dialogSeen, shop.errors], [[], [], []]);
    await context.close();
  });
}

test('a window the page opens itself takes the data as before; when it closes, the first takes them back and writes what was typed', async () => {
  const { context, page: first, dialogs } = await openWith(env, { products: SHOP, categories: ['ابزار'] });
  await (await descriptionArea(first, 1)).type('پیش');
  const second = await openFrom(first);
  assert.equal(await noticeShown(second), null, 'the window opened from the page takes the data');
  await waitUntil(async () => (await noticeShown(first)) === PASSIVE, 'the first window to let them go');
  // Typed after the data went: held, marked unsaved.
  await first.keyboard.type(' و پس');
  await waitUntil(() => first.locator('#windowNoticeHeld').isVisible(), 'the text to be held');
  assert.equal((await storedState(second)).products.find((p) => p.id === 1).description, 'پیش');

  await second.close();
  await waitUntil(async () => (await noticeShown(first)) === null, 'the first window to take the data back', 3000);
  await waitUntil(async () => (await storedState(first)).products.find((p) => p.id === 1).description === 'پیش و پس',
    'what was typed to be written', 3000);
  assert.equal(await first.locator('#notices .notice[data-kind="holder-gone"] .notice-text').textContent(),
    HOLDER_GONE + ' ' + HELD_SAVED);
  assert.doesNotMatch(await first.locator('#rows .inline-desc[data-id="1"]').getAttribute('class'), /\bunsaved\b/);
  assert.equal(await shownDescription(first, 1), 'پیش و پس');
  // It writes as the holder again.
  await openEditor(first, 'مهره');
  await first.fill('#eName', 'مهره ریز');
  await saveAndClose(first);
  assert.equal((await storedState(first)).products.find((p) => p.id === 2).name, 'مهره ریز');
  assert.deepEqual([dialogs.seen, first.errors], [[], []]);
  await context.close();
});

test('of two windows left when the holder crashes, exactly one takes the data', async () => {
  const { context, page: holder } = await openWith(env, { products: SHOP, categories: ['ابزار'] });
  const foreign = await context.newPage();
  await foreign.goto(elsewhereUrl);
  const [b, c] = [await openFrom(foreign), await openFrom(foreign, 'noopener')];
  assert.deepEqual([await noticeShown(b), await noticeShown(c)], [PASSIVE, PASSIVE]);
  const crashed = new Promise((resolve) => holder.once('crash', resolve));
  const cdp = await context.newCDPSession(holder);
  cdp.send('Page.crash').catch(() => {});
  await crashed;
  await waitUntil(async () => [await noticeShown(b), await noticeShown(c)].includes(null), 'a window to take the data', 3000);
  // Given a moment more, the other is still showing only.
  await new Promise((r) => setTimeout(r, 1200));
  const notices = [await noticeShown(b), await noticeShown(c)].sort();
  assert.deepEqual(notices, [PASSIVE, null].sort());
  await context.close();
});
