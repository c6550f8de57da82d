// The feeds for the shop's website and for marketplaces: WooCommerce's
// product CSV (read by Python's csv module, its zip listed by unzip), Torob's
// product answer; each checked against a schema written from the format's
// public description; and a WooCommerce export read back by our import.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const Ajv = require('ajv');
const JSZip = require('jszip');
const { usePage } = require('./harness');
const { DOT_PNG, settingsRecord, saveDownload } = require('./publish-helpers');
const { seed, storedProducts } = require('./data-helpers');
const { openWith: openStored } = require('./sheets-helpers');
const { importFile, summary, choose, confirmImport } = require('./import-helpers');

const env = usePage();
const ajv = new Ajv({ allErrors: true });
const schema = (name) => ajv.compile(JSON.parse(fs.readFileSync(path.join(__dirname, 'fixtures', 'feeds', name), 'utf8')));
const torobSchema = schema('torob-api-v3.schema.json');
const wooSchema = schema('woocommerce-product-csv.schema.json');

const AV = 'موجود';
const UN = 'ناموجود';
const SHOP = [
  { id: 1, sku: 'CH-20W', name: 'شارژر ۲۰ وات', description: 'فست شارژ\nگارانتی', category: 'شارژر', price: 27500005, discountPrice: 25000000,
    purchasePrice: 20000000, status: AV, url: 'shop.example/p/1', imageData: DOT_PNG, updatedAt: '2024-05-01T10:00:00.000Z' },
  { id: 2, sku: 'CB-1', name: 'کابل, تایپ سی', category: 'کابل، لوازم', price: 1500000, status: UN, url: 'https://shop.example/p/2' },
  { id: 3, sku: '', name: '=گلس', price: 350000, status: AV, url: '' },
];

async function openMenuButton(page, name) {
  await page.locator('summary', { hasText: 'قالب‌ها و بسته خروجی' }).click();
  await page.getByRole('button', { name, exact: true }).click();
  await page.waitForSelector('#feedModal.show');
}

async function makeFeed(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'ساخت فایل', exact: true }).click()]);
  return saveDownload(download);
}

// Python's csv module reads the file as a spreadsheet program would: rows
// as title -> cell.
function csvRows(file) {
  const read = 'import csv, json, sys\nwith open(sys.argv[1], encoding="utf-8-sig", newline="") as f:\n    print(json.dumps(list(csv.DictReader(f))))';
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  return JSON.parse(execFileSync(python, ['-c', read, file], { encoding: 'utf8' }));
}

test('«خروجی ووکامرس»: WooCommerce\'s product CSV in the site\'s unit, its pictures beside it, every row within the schema', async () => {
  const { page } = await (async () => { const o = await env.open(); await seed(o.page, { products: SHOP, settings: settingsRecord({ currency: 'toman' }) }); return o; })();
  await openMenuButton(page, 'خروجی ووکامرس');
  assert.equal(await page.inputValue('#feedUnit'), 'toman', 'the shop\'s unit first');
  assert.match(await page.textContent('#feedNote'), /۱ کالا کد ندارد/);
  const zip = await makeFeed(page);
  const today = new Date();
  const day = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
  assert.equal(zip.name, `woocommerce-products-${day}.zip`);
  const listed = execFileSync('unzip', ['-l', zip.file], { encoding: 'utf8' });
  assert.match(listed, /products\.csv/);
  assert.match(listed, /images\/CH-20W\.png/);
  assert.ok(listed.split('\n').filter((l) => /\.(csv|png)$/.test(l.trim())).every((l) => l.includes(day)), listed);
  const dir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'woo-'));
  execFileSync('unzip', ['-q', zip.file, '-d', dir]);
  assert.deepEqual(fs.readFileSync(path.join(dir, 'images', 'CH-20W.png')), Buffer.from(DOT_PNG.split(',')[1], 'base64'));
  const rows = csvRows(path.join(dir, 'products.csv'));
  for (const row of rows) assert.ok(wooSchema(row), JSON.stringify(wooSchema.errors));
  // In the list's order (category, then name: no category first).
  assert.deepEqual(rows.map((r) => [r.SKU, r.Name, r['Regular price'], r['Sale price'], r['In stock?'], r.Categories, r.Images]), [
    ['', "'=گلس", '35000', '', '1', '', ''],
    ['CH-20W', 'شارژر ۲۰ وات', '2750000.5', '2500000', '1', 'شارژر', 'CH-20W.png'],
    ['CB-1', 'کابل, تایپ سی', '150000', '', '0', 'کابل، لوازم', ''],
  ]);
  assert.equal(rows[1].Description, 'فست شارژ\nگارانتی');
  assert.ok(!rows.some((r) => Object.values(r).some((v) => v.includes('20000000') || v.includes('2000000'))), 'no purchase price');

  // In rial, with the pictures' folder on the site: addresses, and no zip.
  await openMenuButton(page, 'خروجی ووکامرس');
  await page.selectOption('#feedUnit', 'rial');
  await page.fill('#feedPictures', 'shop.example/wp-content/uploads/tovrelin');
  const csv = await makeFeed(page);
  assert.equal(csv.name, `woocommerce-products-${day}.csv`);
  const again = csvRows(csv.file);
  for (const row of again) assert.ok(wooSchema(row), JSON.stringify(wooSchema.errors));
  assert.deepEqual(again.map((r) => [r['Regular price'], r.Images]), [
    ['350000', ''], ['27500005', 'https://shop.example/wp-content/uploads/tovrelin/CH-20W.png'], ['1500000', ''],
  ]);
  assert.match(await page.textContent('#outputStatus'), new RegExp(`^فایل woocommerce-products-${day}\\.csv ساخته شد`));
});

test('«خروجی ترب»: Torob\'s product answer, whole toman, 0 when unavailable, within the schema; a product without a page link left out by name', async () => {
  const o = await env.open();
  const { page } = o;
  await seed(page, { products: SHOP, settings: settingsRecord({ currency: 'rial' }) });
  await openMenuButton(page, 'خروجی ترب');
  assert.equal(await page.isVisible('#feedUnitField'), false, 'Torob takes toman only');
  assert.match(await page.textContent('#feedNote'), /۱ کالا لینک صفحه ندارد و در فایل ترب نمی‌آید: «=گلس»/);
  await page.fill('#feedPictures', 'https://shop.example/img/');
  const file = await makeFeed(page);
  assert.match(file.name, /^torob-products-\d{4}-\d\d-\d\d\.json$/);
  const answer = JSON.parse(file.bytes.toString('utf8'));
  assert.ok(torobSchema(answer), JSON.stringify(torobSchema.errors));
  assert.deepEqual([answer.total, answer.max_pages, answer.current_page], [2, 1, 1]);
  const byId = Object.fromEntries(answer.products.map((p) => [p.page_unique, p]));
  assert.deepEqual(Object.keys(byId).sort(), ['1', '2']);
  assert.deepEqual(
    [byId[1].page_url, byId[1].current_price, byId[1].old_price, byId[1].availability, byId[1].image_links, byId[1].category_name],
    ['https://shop.example/p/1', 2500000, 2750001, true, ['https://shop.example/img/CH-20W.png'], 'شارژر']);
  assert.deepEqual([byId[2].current_price, byId[2].availability, byId[2].old_price, byId[2].image_links], [0, false, undefined, []]);
  assert.match(await page.textContent('#outputStatus'), /لینک صفحه ندارد/);

  // 230 products: three pages of at most 100, each within the schema.
  const many = Array.from({ length: 230 }, (_, i) => ({ id: i + 1, name: `کالا ${i}`, price: 10 * (i + 1), status: AV, url: `shop.example/${i}` }));
  await seed(page, { products: many });
  await openMenuButton(page, 'خروجی ترب');
  const pack = await makeFeed(page);
  const zip = await JSZip.loadAsync(pack.bytes);
  const pages = [];
  for (const name of Object.keys(zip.files)) pages.push(JSON.parse(await zip.file(name).async('string')));
  assert.deepEqual(Object.keys(zip.files), ['torob-products-1.json', 'torob-products-2.json', 'torob-products-3.json']);
  for (const p of pages) assert.ok(torobSchema(p), JSON.stringify(torobSchema.errors));
  assert.deepEqual(pages.map((p) => [p.current_page, p.max_pages, p.total, p.products.length]), [[1, 3, 230, 100], [2, 3, 230, 100], [3, 3, 230, 30]]);
  assert.equal(new Set(pages.flatMap((p) => p.products.map((x) => x.page_unique))).size, 230);
  await o.context.close();
});

// A WooCommerce export as its exporter writes it (every column, a BOM,
// English titles), the site's prices in toman.
const WOO_EXPORT = '\uFEFFID,Type,SKU,Name,Published,"Is featured?","Visibility in catalog","Short description",Description,'
  + '"Date sale price starts","Date sale price ends","Tax status","Tax class","In stock?",Stock,"Low stock amount",'
  + '"Backorders allowed?","Sold individually?","Weight (kg)","Length (cm)","Width (cm)","Height (cm)",'
  + '"Allow customer reviews?","Purchase note","Sale price","Regular price",Categories,Tags,"Shipping class",Images,Position\r\n'
  + '101,simple,CH-20W,"شارژر تغییر نام",1,0,visible,,"متن سایت",,,taxable,,0,,,0,0,,,,,1,,2400000,2600000,"شارژر",,,https://shop.example/a.png,0\r\n'
  + '102,simple,CB-1,"کابل سایت",1,0,visible,,,,,taxable,,1,5,,0,0,,,,,1,,,160000,"کابل",,,,0\r\n'
  + '103,simple,NEW-9,"کالای فقط در سایت",1,0,visible,,,,,taxable,,1,,,0,0,,,,,1,,,99000,,,,,0\r\n';

test('a WooCommerce export read back: matched by SKU, prices and availability set, names and descriptions left as they are', async () => {
  const opened = await openStored(env, { products: SHOP, settings: settingsRecord({ currency: 'toman' }) });
  const result = await importFile(opened, Buffer.from(WOO_EXPORT, 'utf8'), 'wc-product-export.csv');
  assert.equal(result[0], summary(0, 2, 1), JSON.stringify(result));
  const after = Object.fromEntries((await storedProducts(opened.page)).map((p) => [p.sku, p]));
  assert.deepEqual([after['CH-20W'].price, after['CH-20W'].discountPrice, after['CH-20W'].status], [26000000, 24000000, UN]);
  assert.deepEqual([after['CB-1'].price, after['CB-1'].status], [1600000, AV]);
  assert.deepEqual([after['CH-20W'].name, after['CH-20W'].description, after['CH-20W'].category], [SHOP[0].name, SHOP[0].description, SHOP[0].category]);
  assert.deepEqual([after['CB-1'].name, after['CB-1'].purchasePrice], [SHOP[1].name, undefined]);
  assert.equal(after['NEW-9'], undefined, 'a row matching no SKU adds nothing');

  // Asked: the name column, offered in the preview, is taken; then the names
  // follow the site and the row of an unknown SKU is a new product.
  assert.equal(await choose(opened, Buffer.from(WOO_EXPORT, 'utf8'), 'wc-product-export.csv'), null);
  await opened.page.locator('button.import-likely[data-field="name"]').click();
  const asked = await confirmImport(opened);
  assert.equal(asked[0], summary(1, 2, 0), JSON.stringify(asked));
  const named = Object.fromEntries((await storedProducts(opened.page)).map((p) => [p.sku, p]));
  assert.deepEqual([named['CH-20W'].name, named['CB-1'].name, named['NEW-9'].name], ['شارژر تغییر نام', 'کابل سایت', 'کالای فقط در سایت']);
  assert.equal(named['CH-20W'].description, SHOP[0].description, 'the description was not asked for');
  await opened.context.close();
});
