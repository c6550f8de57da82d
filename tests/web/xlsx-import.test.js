'use strict';

// Excel import through the page's file input and its preview, accepted as
// it comes, with workbooks built here: ExcelJS ones (shared strings) and
// hand-made XML (inline strings, odd cells).

const test = require('node:test');
const assert = require('node:assert/strict');
const ExcelJS = require('exceljs');
const fs = require('node:fs');
const path = require('node:path');
const { usePage } = require('./harness');
const { openWith: openStored, downloadFrom, exportWorkbookAs, sheetXml, handMadeXlsx, excelJsXlsx } = require('./sheets-helpers');
const { twoPriceProduct, pageReadAll, withoutKeys } = require('./data-helpers');
const imports = require('./import-helpers');

const { FAILED, summary, report, AV, UN, importFile } = imports;
const env = usePage();
const openWith = (records) => openStored(env, { products: records });

const NO_CATEGORY = 'بدون دسته‌بندی';

const byName = (records) => Object.fromEntries(records.map((p) => [p.name, p]));

test('the CSV template: download, a workbook with its titles read column by column, and the template itself', async () => {
  const opened = await openWith([]);
  const { page } = opened;
  const { name, buf } = await downloadFrom(page, 'قالب ورود Excel');
  assert.equal(name, 'قالب-ورود-کالا.csv');
  // The price titles name the shop's unit.
  const titles = 'نام کالا,کد کالا,توضیحات,دسته‌بندی,قیمت فروش (ریال),قیمت تخفیف‌دار (ریال),قیمت خرید (ریال),قیمت همکاری (ریال),قیمت مصرف‌کننده (ریال),وضعیت,لینک محصول';
  assert.ok(buf.equals(Buffer.concat([Buffer.from([0xEF, 0xBB, 0xBF]), Buffer.from(titles + '\n')])));

  const xlsx = await excelJsXlsx([
    buf.toString('utf8').slice(1).trim().split(','),
    ['میخ', 'N-1', 'توضیح', 'ابزار', 1000, 900, 800, 700, 600, UN, 'shop.example/n'],
  ]);
  assert.deepEqual(await importFile(opened, xlsx), [summary(1, 0, 0), report(1, 0, 0)]);
  const [p] = withoutKeys(await pageReadAll(page));
  const { updatedAt, ...rest } = p;
  assert.match(updatedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  // All five prices are read; a link without a scheme gets one.
  assert.deepEqual(rest, {
    id: 1, imageName: '', imageData: '', name: 'میخ', sku: 'N-1', description: 'توضیح', category: 'ابزار',
    price: 1000, discountPrice: 900, purchasePrice: 800, wholesalePrice: 700, consumerPrice: 600,
    url: 'https://shop.example/n', status: UN, stock: 0, isNew: true,
  });
  assert.deepEqual(Object.keys(rest), ['id', 'imageName', 'imageData', 'name', 'sku', 'description', 'category',
    'price', 'discountPrice', 'purchasePrice', 'wholesalePrice', 'consumerPrice', 'url', 'status', 'stock', 'isNew'],
  'a new record gets its fields in the template\'s order');

  // The template itself now reads: titles alone are no data.
  assert.deepEqual(await importFile(opened, buf, name), [FAILED + 'فایل اکسل داده قابل ورود ندارد.']);
  // Filled in with a line of its own, it imports.
  const filled = Buffer.concat([buf, Buffer.from('پیچ,P-1,,ابزار,"1,250,000",,,,,موجود,\n')]);
  assert.deepEqual(await importFile(opened, filled, name), [summary(1, 0, 0), report(1, 0, 0)]);
  assert.equal((await pageReadAll(page))[1].price, 1250000);
  await opened.context.close();
});

test('rows update matches by SKU, else name, first in list order; others are added after the largest id', async () => {
  const opened = await openWith([
    twoPriceProduct(1, { sku: 'A', name: 'Old' }),
    twoPriceProduct(2, { name: 'Dup', price: 5 }),
    twoPriceProduct(3, { name: 'dup ', price: 6 }),
    twoPriceProduct(4, { sku: 'B', name: 'Other' }),
    twoPriceProduct(10, { sku: 'AL', name: 'Alpha' }),
    twoPriceProduct(11, { sku: 'BE', name: 'Beta' }),
  ]);
  const rows = [
    ['نام کالا', 'کد کالا', 'توضیحات', 'قیمت'],
    ['New', ' a ', 'r1'], // SKU, letter case and blanks aside
    ['Old', '', 'r2'], // that name is gone now: added
    ['NEW', '', 'r3'], // the renamed product, by name
    ['DUP\u200c', '', 'r4'], // first of two equal names
    ['Other', 'C-1', 'r5'], // unknown SKU, known name: takes the SKU
    ['X', 'c-1', 'r6'], // and is found by it
    ['Twice', 'T', 'r7'], // added ...
    ['Twice again', 't', 'r8'], // ... then updated by the repeated SKU
    ['Dup', 'B', 'r9'], // B was given up by product 4
    ['alpha', 'be', 'r10'], // Beta renamed alpha ...
    ['ALPHA', '', 'r11'], // ... yet Alpha stays first in list order
    ['', 'Z', 'r12'], // no name: skipped
  ];
  const [first] = await importFile(opened, await handMadeXlsx(rows));
  assert.equal(first, summary(2, 9, 1));
  const got = (await pageReadAll(opened.page)).map((p) => [p.id, p.name, p.sku, p.description]);
  assert.deepEqual(got, [
    [1, 'NEW', 'a', 'r3'],
    [2, 'Dup', 'B', 'r9'],
    [3, 'dup ', '', ''],
    [4, 'X', 'c-1', 'r6'],
    [10, 'ALPHA', 'AL', 'r11'],
    [11, 'alpha', 'be', 'r10'],
    [12, 'Old', '', 'r2'],
    [13, 'Twice again', 't', 'r8'],
  ]);
  await opened.context.close();
});

test('amounts and statuses', async () => {
  const opened = await openWith([twoPriceProduct(1, { name: 'Kept', price: 777, discountPrice: 55, status: UN, stock: 0 })]);
  // Column B is no field of this header: with a header row it is no status code.
  const header = ['نام کالا', 'ستون دوم', 'قیمت فروش', 'وضعیت', 'قیمت ویژه'];
  // Cell, stored price (undefined: none, the row's problem said in the preview).
  const prices = [
    ['1,250,000', 1250000], ['۱۲۵۰۰۰۰', 1250000], ['١٢٥٠٠٠٠', 1250000], ['۱٬۲۵۰٬۰۰۰', 1250000], ['1.250.000', 1250000],
    ['125,000 تومان', 1250000], ['1,250,000 ریال', 1250000], ['-500', undefined], ['12.5', 12.5], ['   ', undefined],
    ['1،250', 1250], ['1٬250', 1250], ['12٫5', 12.5], ['1500 ریال', 1500], ['1e3', 1000], [3000, 3000],
    ['۱۲۵ هزار', undefined],
  ];
  const statuses = [
    // status text, value in column B, result
    [UN, '', UN], [AV, '', AV], ['0', '', UN], ['FALSE', '', UN], ['False', '', UN], ['2', '', AV],
    ['نا موجود', '', UN], ['ناموجود است', '', UN], ['موجود نیست', '', UN], ['ندارد', '', UN], ['اتمام موجودی', '', UN],
    ['تمام شد', '', UN], ['خیر', '', UN], ['no', '', UN], ['دارد', '', AV], ['بله', '', AV], ['yes', '', AV], ['true', '', AV],
    ['', 2, AV], ['', 1, AV], ['', 'x', AV], ['=IF(C2>0,1,2)', 2, AV], [UN, 1, UN], ['', '', AV],
  ];
  const rows = [header,
    ...prices.map(([cell], i) => ['price ' + i, '', cell, AV]),
    ...statuses.map(([status, code], i) => ['status ' + i, code, '1', status]),
    ['Kept', '', '', AV], // empty price cell: price unchanged
    ['Kept', '', undefined, UN, '40'], // absent price cell: unchanged; discount set
  ];
  assert.equal(await imports.choose(opened, await handMadeXlsx(rows)), null);
  // Sheet row of the i-th price or status row, in Persian digits.
  const rowOf = (kind, i) => String(2 + i + (kind === 'status' ? prices.length : 0)).replace(/\d/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d]);
  assert.deepEqual((await imports.previewShown(opened.page)).problems, [
    // Three cells name their unit, the others are read in the column's.
    'ستون C «قیمت فروش»: ۳ مقدار واحد خود را دارند (۱ تومان، ۲ ریال) و ۳۵ مقدار بی‌واحدند؛ مقدارهای بی‌واحد به ریال خوانده شدند.',
    `ردیف ${rowOf('price', 7)}: قیمت «-500» منفی است و ثبت نمی‌شود؛ کالای جدید بدون قیمت ثبت می‌شود`,
    `ردیف ${rowOf('price', 16)}: قیمت «۱۲۵ هزار» خوانده نشد؛ کالای جدید بدون قیمت ثبت می‌شود`,
    `ردیف ${rowOf('status', 5)}: وضعیت «2» شناخته نشد؛ کالای جدید «موجود» ثبت می‌شود`,
    `ردیف ${rowOf('status', 21)}: وضعیت «=IF(C2>0,1,2)» شناخته نشد؛ کالای جدید «موجود» ثبت می‌شود`,
  ]);
  const messages = await imports.confirmImport(opened);
  assert.equal(messages[0], summary(prices.length + statuses.length, 2, 0));
  const got = byName(await pageReadAll(opened.page));
  assert.deepEqual(prices.map((_, i) => got['price ' + i].price), prices.map(([, want]) => want));
  assert.deepEqual(statuses.map((_, i) => [got['status ' + i].status, got['status ' + i].stock]),
    statuses.map(([, , want]) => [want, want === AV ? 1 : 0]));
  assert.deepEqual([got.Kept.price, got.Kept.discountPrice, got.Kept.status], [777, 40, UN]);
  await opened.context.close();
});

test('without a status column, statuses stay and new products are available; categories fall back', async () => {
  const opened = await openWith([
    twoPriceProduct(1, { name: 'Old', status: UN, stock: 0, category: 'ابزار' }),
    twoPriceProduct(2, { name: 'Bare', category: '' }),
  ]);
  const rows = [['نام کالا', 'دسته بندی', 'قیمت'], ['Old', ''], ['Bare', ''], ['Fresh', ''], ['Placed', 'برق']];
  await importFile(opened, await handMadeXlsx(rows));
  const got = byName(await pageReadAll(opened.page));
  assert.deepEqual(
    ['Old', 'Bare', 'Fresh', 'Placed'].map((n) => [got[n].status, got[n].stock, got[n].category, 'price' in got[n]]),
    // A product without category keeps none; a new one gets the no-category label.
    [[UN, 0, 'ابزار', true], [AV, 1, '', true], [AV, 1, NO_CATEGORY, false], [AV, 1, 'برق', false]]);
  // A new category shows in the filter at once.
  assert.ok((await opened.page.$$eval('#cat option', (o) => o.map((x) => x.value))).includes('برق'));
  await opened.context.close();
});

test('where the header row is looked for, and the headerless layout', async () => {
  const title = ['لیست فروشگاه'];
  const header = ['نام کالا', 'قیمت'];
  const cases = [
    {
      what: 'a title line above the header is ignored, not counted',
      rows: [title, [], header, ['A', 10], ['B', 20]],
      messages: [summary(2, 0, 0), report(2, 0, 0)], names: ['A', 'B'],
    },
    {
      what: 'a header in row 21 is not found; without the headerless layout the file fails',
      rows: [...Array(20).fill(title), header, ['A', 10]],
      messages: [FAILED + 'ساختار ستون‌ها شناسایی نشد. فایل باید دارای ستون نام کالا باشد یا با ساختار قالب ورودی سازگار باشد.'],
      names: [],
    },
    {
      what: 'headerless: nothing imported until the user takes the old layout (A status, B code, C price, D name, E category, F link)',
      oldLayout: true,
      rows: [
        [AV, 1, '1,000', 'H1', 'ابزار', 'h.example/1'],
        ['', 2, 500, 'H2', 'برق', ''],
        ['=A1', 1, '', 'H3', 'برق', undefined],
      ],
      messages: [summary(3, 0, 0), report(3, 0, 0)], names: ['H1', 'H2', 'H3'],
      check: (got) => assert.deepEqual(
        ['H1', 'H2', 'H3'].map((n) => [got[n].sku, got[n].price, got[n].category, got[n].url, got[n].status, 'description' in got[n]]),
        [['', 1000, 'ابزار', 'https://h.example/1', AV, false], ['', 500, 'برق', undefined, UN, false],
          ['', undefined, 'برق', undefined, AV, false]]),
    },
  ];
  for (const c of cases) {
    const opened = await openWith([]);
    if (c.oldLayout) {
      assert.equal(await imports.choose(opened, await handMadeXlsx(c.rows)), null, c.what);
      const { page } = opened;
      assert.deepEqual(await page.locator('#importAlert p').allTextContents(), [
        'این شیت ردیف عنوان ندارد و ستون‌ها از جای خود شناخته نمی‌شوند. فیلد هر ستون را خودتان انتخاب کنید؛ دست‌کم ستون «نام کالا».',
        'تا ستونی برای «نام کالا» انتخاب نشود، چیزی وارد نمی‌شود.',
        'ستون‌ها به ترتیب فهرست‌های قدیمی بی‌عنوان می‌مانند: A وضعیت، C قیمت، D نام کالا، E دسته‌بندی، F لینک. همین باشد',
      ], c.what);
      assert.equal(await page.locator('#importConfirm').isDisabled(), true, 'no import before the columns are named');
      assert.deepEqual((await imports.previewShown(page)).columns.map(([, field]) => field), Array(6).fill('نادیده گرفتن'));
      await page.getByRole('button', { name: 'ستون‌ها به ترتیب فهرست‌های قدیمی', exact: true }).click();
      assert.equal(await page.locator('#importConfirm').isDisabled(), false);
      assert.equal(await page.locator('#importAlert').isHidden(), true);
      assert.deepEqual(await imports.confirmImport(opened), c.messages, c.what);
    } else {
      assert.deepEqual(await importFile(opened, await handMadeXlsx(c.rows)), c.messages, c.what);
    }
    const records = await pageReadAll(opened.page);
    assert.deepEqual(records.map((p) => p.name), c.names, c.what);
    if (c.check) c.check(byName(records));
    await opened.context.close();
  }
});

test('failures end in one Persian alert, leave the list alone, and give no change report', async () => {
  const header = ['نام کالا', 'قیمت'];
  const workbookWithout = (sheets) => '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    + `<sheets>${sheets}</sheets></workbook>`;
  const fixture = (name) => fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'import', name));
  const saveAsXlsx = 'آن را در Excel یا LibreOffice با قالب xlsx ذخیره کنید و دوباره وارد کنید.';
  const cases = [
    ['a header row alone', await handMadeXlsx([header]), 'فایل اکسل داده قابل ورود ندارد.'],
    ['a sheet that does not parse', await handMadeXlsx(null, { 'xl/worksheets/sheet1.xml': '<worksheet><sheetData><row>' }),
      'فایل اکسل داده قابل ورود ندارد.'],
    ['a workbook without sheets', await handMadeXlsx([header, ['A', 1]], { 'xl/workbook.xml': workbookWithout('') }),
      'شیت اکسل پیدا نشد.'],
    ['a missing sheet part', await handMadeXlsx(null), 'فایل اکسل داده قابل ورود ندارد.'],
    ['a text file that is no table', fixture('notes.txt'),
      'ساختار ستون‌ها شناسایی نشد. فایل باید دارای ستون نام کالا باشد یا با ساختار قالب ورودی سازگار باشد.'],
    ['an old .xls workbook', fixture('lo-products.xls'), 'این فایل با قالب قدیمی Excel (xls) است. ' + saveAsXlsx],
    ['a workbook locked with a password', fixture('lo-locked.xlsx'),
      'این فایل با گذرواژه قفل شده است. گذرواژه را در Excel یا LibreOffice بردارید، فایل را با قالب xlsx ذخیره کنید و دوباره وارد کنید.'],
    ['a picture', Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'),
      'این فایل جدول Excel، LibreOffice یا CSV نیست. فایل فهرست کالا را با قالب xlsx، ods یا csv ذخیره کنید و دوباره وارد کنید.'],
    ['a zip cut short', (await handMadeXlsx([header, ['A', 1]])).subarray(0, 300),
      'این فایل خراب است یا کامل ذخیره نشده است. ' + saveAsXlsx],
  ];
  const opened = await openWith([twoPriceProduct(1, { name: 'Kept', price: 5 })]);
  for (const [what, buf, message] of cases) {
    // The file's name says nothing: every one is offered as a workbook.
    assert.deepEqual(await importFile(opened, buf, 'list.xlsx'), [FAILED + message], what);
    assert.equal(await opened.page.$('#importPreview.show'), null, `${what}: no preview`);
    assert.deepEqual(withoutKeys(await pageReadAll(opened.page)), [twoPriceProduct(1, { name: 'Kept', price: 5 })], what);
    assert.equal(await opened.page.inputValue('#excelInput'), '', `${what}: the input is emptied`);
  }
  // No change report came after any of them.
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(opened.dialogs.seen, []);
  assert.deepEqual(opened.page.errors, []);
  await opened.context.close();
});

test('odd cells: the first sheet with a header, cells without r, rich and missing shared strings, dates and booleans', async () => {
  const opened = await openWith([twoPriceProduct(1, { name: 'Shared', description: 'to be cleared' })]);
  const workbook = '<?xml version="1.0" encoding="UTF-8"?>'
    + '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
    + 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
    + '<sheets><sheet name="جلد" sheetId="7" r:id="rId9"/><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>';
  const rels = '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    + '<Relationship Id="rId1" Type="t" Target="worksheets/sheet1.xml"/>'
    + '<Relationship Id="rId9" Type="t" Target="/xl/worksheets/cover.xml"/></Relationships>';
  const strings = '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    + '<si><t>Shared</t></si><si><r><t>Ri</t></r><r><rPr><b/></rPr><t>ch</t></r></si></sst>';
  const cover = sheetXml([
    ['نام کالا', 'توضیحات', 'قیمت'],
    [{ xml: '<c t="inlineStr"><is><t>first</t></is></c><c t="inlineStr"><is><t>second</t></is></c>' }],
    [{ xml: '<c r="A3" t="s"><v>1</v></c><c r="B3" t="s"><v>9</v></c>' }],
    [{ xml: '<c r="A4" s="1"><v>45292</v></c><c r="B4" t="b"><v>1</v></c>' }],
    [{ xml: '<c r="A5" t="s"><v>0</v></c><c r="B5" t="inlineStr"><is><t></t></is></c>' }],
  ]);
  const buf = await handMadeXlsx([['نام کالا'], ['FromSecondSheet']], {
    'xl/workbook.xml': workbook, 'xl/_rels/workbook.xml.rels': rels, 'xl/sharedStrings.xml': strings,
    'xl/worksheets/cover.xml': cover,
  });
  assert.equal((await importFile(opened, buf))[0], summary(3, 1, 0));
  const got = (await pageReadAll(opened.page)).map((p) => [p.name, p.description]);
  // A cell without r stands right after the cell before it.
  assert.deepEqual(got, [['Shared', ''], ['first', 'second'], ['Rich', ''], ['45292', 'TRUE']]);
  await opened.context.close();
});

test('other legal XML forms read the same: prefixes, quotes, references, CDATA, comments, empty elements', async () => {
  const opened = await openWith([]);
  const main = 'xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
  const text = (ref, t) => `<x:c r="${ref}" t="inlineStr"><x:is><x:t xml:space="preserve">${t}</x:t></x:is></x:c>`;
  const sheet = `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<x:worksheet ${main}><x:sheetData>`
    + `<x:row r='1'>${text('A1', 'نام کالا')}<x:c r='B1' t='inlineStr'><x:is><x:t>قیمت</x:t></x:is></x:c>`
    + '<x:c r="C1" t="s"><x:v>0</x:v></x:c></x:row>'
    + '<x:row r="2" spans="1:3"/>'
    + `<x:row r="3">${text('A3', 'A &amp; B &#x41;&#66; &lt;tag&gt;')}<x:c r="B3"><x:f>1+1</x:f><x:v>2</x:v></x:c>`
    + `${text('C3', '<![CDATA[<cdata> & x]]>')}</x:row>`
    + `<!-- <x:row r="9">${text('A9', 'Commented')}</x:row> -->`
    + `<x:row r="4">${text('A4', 'line1\r\nline2')}<x:c r="B4"/><x:c r="C4" t="s"><x:v>1</x:v></x:c></x:row>`
    + '</x:sheetData></x:worksheet>';
  const strings = `<x:sst ${main}><x:si><x:t>توضیحات</x:t></x:si><x:si><x:t>Y</x:t></x:si></x:sst>`;
  const buf = await handMadeXlsx(null, { 'xl/worksheets/sheet1.xml': sheet, 'xl/sharedStrings.xml': strings });
  // The empty row 2 is no data row.
  assert.equal((await importFile(opened, buf))[0], summary(2, 0, 0));
  const got = (await pageReadAll(opened.page)).map((p) => [p.name, p.price, p.description]);
  assert.deepEqual(got, [['A & B AB <tag>', 2, '<cdata> & x'], ['line1\nline2', undefined, 'Y']]);
  await opened.context.close();
});

test('the change report on a first and a second import of one file', async () => {
  const opened = await openWith([
    twoPriceProduct(1, { sku: 'AB-1', name: 'Drill', price: 100 }),
    twoPriceProduct(2, { name: 'Kabel', price: 50, status: UN, stock: 0 }),
    twoPriceProduct(3, { name: 'Plain', price: 7 }),
    twoPriceProduct(4, { name: 'Untouched', price: 9 }),
  ]);
  const buf = await excelJsXlsx([
    ['نام کالا', 'کد کالا', 'قیمت فروش', 'وضعیت'],
    ['Drill', 'ab-1', 200, AV], // price change
    ['Kabel', '', 50, AV], // status change
    ['Plain', 'P-1', 7, AV], // found by name, takes a SKU: stamped new, but no new product in the window
    ['Neu', 'N-1', 1, AV], // new
  ]);
  assert.deepEqual(await importFile(opened, buf), [summary(1, 3, 0), report(1, 1, 1)]);
  const got = byName(await pageReadAll(opened.page));
  const stamps = (n) => [got[n].isNew, got[n].previousPrice, typeof got[n].updatedAt];
  assert.deepEqual(['Drill', 'Kabel', 'Plain', 'Neu', 'Untouched'].map(stamps), [
    [undefined, 100, 'string'], [undefined, undefined, 'string'], [true, undefined, 'string'],
    [true, undefined, 'string'], [undefined, undefined, 'undefined'],
  ]);
  // The same file again: nothing to update.
  assert.deepEqual(await importFile(opened, buf), [summary(0, 0, 0), report(0, 0, 0)]);
  // The list shows the imported state.
  assert.equal(await opened.page.textContent('#count'), '۵');
  await opened.context.close();
});

test('a failing write is reported with its message, and the list stays as the store has it', async () => {
  const opened = await openWith([twoPriceProduct(1, { name: 'A', price: 1 })]);
  await opened.page.evaluate(() => {
    // Every write from now on is refused: the safety copy's (the user is
    // asked and goes on without one), then the import's own.
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (names, mode) {
      if (mode === 'readwrite') throw new DOMException('disk full', 'QuotaExceededError');
      return transaction.call(this, names, mode);
    };
  });
  const messages = await importFile(opened, await handMadeXlsx([['نام کالا', 'قیمت'], ['A', 2], ['B']]));
  assert.deepEqual(messages, ['نسخه ایمنی ساخته نشد: فضای ذخیره‌سازی مرورگر پر است.\nبدون نسخه ایمنی ادامه می‌دهید؟', 'خطا در ورود فایل Excel: فضای ذخیره‌سازی مرورگر پر است.']);
  assert.equal(await opened.page.textContent('#count'), '۱');
  assert.deepEqual(withoutKeys(await opened.page.evaluate(() => products)), [twoPriceProduct(1, { name: 'A', price: 1 })]);
  await opened.context.close();
});

test('after a write that failed, the import writes the whole list, so nothing kept in memory only is lost', async () => {
  const opened = await openWith([twoPriceProduct(1, { name: 'A', price: 1 }), twoPriceProduct(2, { name: 'B', description: 'old' })]);
  const failure = await opened.page.evaluate(() => {
    products[1].description = 'in memory only';
    // A write the store refuses, as a failing editor save would leave things.
    return saveOne({ ...products[1], notStorable: () => 0 }).then(() => null, (e) => e.name);
  });
  assert.equal(failure, 'DataCloneError');
  const messages = await importFile(opened, await excelJsXlsx([['نام کالا', 'قیمت'], ['A', 5]]));
  assert.deepEqual(messages, [summary(0, 1, 0), report(0, 1, 0)]);
  assert.deepEqual(await pageReadAll(opened.page), await opened.page.evaluate(() => products));
  assert.equal((await pageReadAll(opened.page))[1].description, 'in memory only');
  await opened.context.close();
});

// Records as the store keeps them, in every shape the list may hold.
const OWN_LIST = [
  twoPriceProduct(1, { sku: 'S-1', name: 'پیچ & مهره', category: 'ابزار', price: 1200, url: 'shop.example/p?a=1&b=2', description: 'دو\nخط\n' }),
  twoPriceProduct(2, { name: 'لامپ', category: 'برق', status: UN, stock: 0, price: 12.5, url: 'https://x.example/l' }),
  twoPriceProduct(3, { name: 'کابل', category: '', price: 3 }),
  { id: 4, name: 'باتری' }, // sparse record, as a backup may bring
  twoPriceProduct(5, { name: 'سیم', category: NO_CATEGORY, discountPrice: 4, purchasePrice: 2, imageData: 'data:image/jpeg;base64,AA' }),
];

test('our own workbook reads back by its layout, in every shape and unit: the same list changes nothing', async () => {
  const list = [...OWN_LIST, twoPriceProduct(6, {
    sku: 'B-6', barcode: '6260000000017', name: 'شارژر', price: 12345, discountPrice: 11111, purchasePrice: 9999,
    wholesalePrice: 10001, consumerPrice: 13335,
  })];
  const shapes = [
    ['rial', 'sale-discount', 'mode'], ['toman', 'sale-discount', 'mode'], ['toman', 'sale-discount', 'all'],
    ['rial', 'all', 'all'], ['toman', 'wholesale', 'mode'], ['toman', 'consumer', 'mode'], ['rial', 'sale', 'mode'],
  ];
  for (const [currency, priceMode, prices] of shapes) {
    const opened = await openStored(env, { products: list, settings: { currency, priceMode } });
    const { buf } = await exportWorkbookAs(opened.page, prices);
    // Three heading rows and six products: the headings are not rows to skip.
    assert.deepEqual(await importFile(opened, buf), [summary(0, 0, 0), report(0, 0, 0)], `${currency} ${priceMode} ${prices}`);
    assert.deepEqual(withoutKeys(await pageReadAll(opened.page)), list, `${currency} ${priceMode} ${prices}`);
    await opened.context.close();
  }
});

test('our own workbook edited in a spreadsheet program: prices, categories, links and new rows', async () => {
  const opened = await openWith(OWN_LIST);
  const { buf } = await exportWorkbookAs(opened.page);
  // ExcelJS stands in for the spreadsheet program: it rewrites the workbook
  // with shared strings and its own hyperlink relationships.
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(buf);
  const ws = wb.worksheets[0];
  const rowOf = (name) => ws.getColumn(4).values.indexOf(name);
  ws.getRow(rowOf('لامپ')).getCell(7).value = 15000;
  // G the sale price, H the discounted one, I the status.
  ws.getRow(rowOf('لامپ')).getCell(9).value = AV;
  ws.getRow(rowOf('پیچ & مهره')).getCell(6).value = NO_CATEGORY;
  ws.getRow(rowOf('کابل')).getCell(2).value = { text: 'مشاهده محصول', hyperlink: 'https://new.example/k' };
  ws.addRow([6, '', 'Z-1', 'میخ', 'تازه', NO_CATEGORY, 500, '', UN]);
  const edited = Buffer.from(await wb.xlsx.writeBuffer());

  // Three products edited, two as they were, one added.
  assert.deepEqual(await importFile(opened, edited), [summary(1, 3, 0), report(1, 1, 1)]);
  const got = byName(withoutKeys(await pageReadAll(opened.page)));
  assert.deepEqual([got['لامپ'].price, got['لامپ'].status, got['لامپ'].previousPrice], [15000, AV, 12.5]);
  assert.equal(got['پیچ & مهره'].category, '');
  assert.equal(got['پیچ & مهره'].url, 'shop.example/p?a=1&b=2');
  assert.equal(got['کابل'].url, 'https://new.example/k');
  const { updatedAt, ...fresh } = got['میخ'];
  assert.deepEqual(fresh, { id: 6, imageName: '', imageData: '', name: 'میخ', sku: 'Z-1', description: 'تازه',
    category: '', price: 500, status: UN, stock: 0, isNew: true });
  await opened.context.close();
});

test('the undo of an import puts back what it changed, removes what it added, and keeps an edit made since', async () => {
  const { storedProducts, waitForStored } = require('./data-helpers');
  const { productRow } = require('./editor-helpers');
  const { descriptionArea } = require('./list-helpers');
  const opened = await openWith([twoPriceProduct(1, { name: 'Drill', price: 100 }), twoPriceProduct(2, { name: 'Saw', price: 50 })]);
  const { page } = opened;
  const before = await storedProducts(page);
  await importFile(opened, await excelJsXlsx([['نام کالا', 'قیمت فروش', 'وضعیت'], ['Drill', 200, UN], ['Saw', 60, AV], ['Nail', 5, AV]]));
  assert.deepEqual((await storedProducts(page)).map((p) => [p.name, p.price]), [['Drill', 200], ['Saw', 60], ['Nail', 5]]);

  // An edit made since: the saw's description.
  await (await descriptionArea(productRow(page, 'Saw'))).fill('تیغه نو');
  await waitForStored(page, (list) => list[1].description === 'تیغه نو');
  const sawUpdatedAt = (await storedProducts(page))[1].updatedAt;
  await page.getByRole('button', { name: 'بازگرداندن', exact: true }).click();
  assert.match((await opened.dialogs.until(/بازگردانده شود/))[0], /ویرایش‌هایی که پس از آن کرده‌اید می‌مانند/);
  await page.locator('#notices .notice', { hasText: 'تغییرهای ورود از Excel بازگردانده شد.' }).waitFor();
  const [drill, saw, ...rest] = await storedProducts(page);
  assert.deepEqual(rest, [], 'the product the import added is gone');
  assert.deepEqual(saw, { ...before[1], description: 'تیغه نو', updatedAt: sawUpdatedAt }, 'the import undone, the description kept');
  assert.deepEqual(drill, before[0], 'price, status, history and stamps back');
  await opened.context.close();
});
