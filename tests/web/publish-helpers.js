// Shared steps for the catalogue, publishing and settings-window tests: a
// small shop and its settings, catching downloads, and opening a downloaded
// catalogue on its own.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const AVAILABLE = 'موجود';
const UNAVAILABLE = 'ناموجود';
const NO_CATEGORY = 'بدون دسته‌بندی';
const DOT_PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

// A small shop: a product without category and with fields missing, an
// unavailable one, one without any price, and one with every price, a link,
// a picture and a two-line description.
const ZED = { id: 3, name: 'Zed Gamma', price: 30000, status: AVAILABLE };
const CABLE = {
  id: 2, sku: 'C-2', name: 'Cable Beta', description: '', category: 'برق', price: 50000, discountPrice: 0,
  purchasePrice: 0, wholesalePrice: 45000, consumerPrice: 0, status: UNAVAILABLE, url: '', imageData: '',
};
const BULB = { id: 4, sku: 'B-4', name: 'Bulb Delta', category: 'نور', price: 0, status: AVAILABLE };
const LAMP = {
  id: 1, sku: 'L-1', name: 'Lamp Alpha', description: 'سطر یک\nسطر دو', category: 'نور', price: 1200000,
  discountPrice: 1000000, purchasePrice: 800000, wholesalePrice: 0, consumerPrice: 1500000, status: AVAILABLE,
  url: 'shop.example/lamp', imageData: DOT_PNG, updatedAt: '2024-05-01T10:00:00.000Z',
};
const SHOP = [LAMP, CABLE, ZED, BULB];

function settingsRecord(overrides = {}) {
  return {
    storeName: 'فروشگاه آزمون', listNumber: 1, phone: '', website: '', whatsapp: '',
    instagram: '', channel: '', color: '#155e75', logoData: '', priceMode: 'sale-discount',
    theme: 'classic', currency: 'rial', ...overrides,
  };
}

function toolbarButton(page, name) {
  return page.getByRole('button', { name, exact: true });
}

// Downloads are kept under their own names (a catalogue opened from disk
// needs its .html ending), each in a folder of its own.
const DOWNLOADS = fs.mkdtempSync(path.join(os.tmpdir(), 'tovrelin-downloads-'));
let downloadCount = 0;

async function saveDownload(download) {
  const dir = path.join(DOWNLOADS, String(++downloadCount));
  fs.mkdirSync(dir);
  const file = path.join(dir, download.suggestedFilename());
  await download.saveAs(file);
  return { name: download.suggestedFilename(), file, bytes: fs.readFileSync(file) };
}

// Clicks a button (or buttons one after another: a window's answer after
// the button that opened it) and resolves with the download it starts.
async function downloadFrom(page, names) {
  const clicks = async () => {
    for (const name of [].concat(names)) await toolbarButton(page, name).click();
  };
  const [download] = await Promise.all([page.waitForEvent('download'), clicks()]);
  return saveDownload(download);
}

// The export package's button and the answer to its window.
const PACKAGE_FOR_SHOP = ['ساخت بسته خروجی', 'برای خودم / رایانه دیگر'];
const PACKAGE_FOR_CUSTOMER = ['ساخت بسته خروجی', 'برای مشتری'];

// Opens a downloaded catalogue from disk in a page of its own, as a customer
// would; any dialog it raised would be recorded in `dialogs`.
async function openFile(context, file) {
  const page = await context.newPage();
  page.dialogs = [];
  page.errors = [];
  page.on('dialog', (d) => { page.dialogs.push(d.message()); d.dismiss(); });
  page.on('pageerror', (e) => page.errors.push(e));
  await page.goto(pathToFileURL(file).href);
  return page;
}

// What a catalogue shows, read from its DOM: the rows in order, the heading
// and the bar's choices.
function readCatalogue(page) {
  return page.evaluate(() => {
    const text = (el) => (el ? el.textContent : null);
    const rows = [...document.querySelectorAll('.table tbody tr')].map((tr) => (tr.classList.contains('cat')
      ? { cat: tr.dataset.cat, text: tr.textContent }
      : {
        number: text(tr.cells[0]),
        name: tr.cells[1].firstChild && !(tr.cells[1].firstChild.classList || { contains: () => false }).contains('sku')
          ? tr.cells[1].firstChild.textContent : '',
        sku: text(tr.querySelector('.name .sku')),
        desc: text(tr.cells[2]),
        prices: [...tr.querySelectorAll('.prices div')].map((d) => d.textContent),
        status: text(tr.querySelector('.status-cell .badge')),
        badge: tr.querySelector('.status-cell .badge').className,
        link: tr.cells[1].querySelector('a') && tr.cells[1].querySelector('a').getAttribute('href'),
        pictureLink: tr.querySelector('td.pic a') && tr.querySelector('td.pic a').getAttribute('href'),
        picture: tr.querySelector('td.pic img') ? tr.querySelector('td.pic img').getAttribute('src') : null,
        pictureCell: !!tr.querySelector('td.pic'),
        search: tr.dataset.search,
        dataCat: tr.dataset.cat,
        dataStatus: tr.dataset.status,
      }));
    return {
      title: document.title,
      storeName: text(document.querySelector('.head h1')),
      meta: document.querySelector('.head .meta').innerText,
      contacts: [...document.querySelectorAll('.head .contacts .contact')].map((c) => ({
        key: c.dataset.contact, text: c.textContent, href: c.getAttribute('href'), link: c.tagName === 'A',
      })),
      logo: document.querySelector('.head img.logo') && document.querySelector('.head img.logo').getAttribute('src'),
      headings: [...document.querySelectorAll('.table thead th')].map((th) => th.textContent),
      rows,
      ad: document.querySelector('.ad') && document.querySelector('.ad').textContent,
      adHeight: document.querySelector('.ad') && document.querySelector('.ad').getBoundingClientRect().height,
      footer: text(document.querySelector('.footer')),
      fcat: document.getElementById('fcat') && [...document.getElementById('fcat').options].map((o) => [o.value, o.text]),
      hasBar: !!document.querySelector('.bar'),
      scripts: document.scripts.length,
    };
  });
}

// The zip's central directory, read by hand: entry names in order, their
// compression method and general-purpose flags.
function zipEntries(bytes) {
  const eocd = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = bytes.readUInt16LE(eocd + 10);
  let at = bytes.readUInt32LE(eocd + 16);
  const entries = [];
  for (let i = 0; i < count; i++) {
    assert.equal(bytes.readUInt32LE(at), 0x02014b50);
    const nameLength = bytes.readUInt16LE(at + 28);
    const extra = bytes.readUInt16LE(at + 30);
    const comment = bytes.readUInt16LE(at + 32);
    entries.push({
      name: bytes.subarray(at + 46, at + 46 + nameLength).toString('utf8'),
      method: bytes.readUInt16LE(at + 10),
      utf8Flag: (bytes.readUInt16LE(at + 8) & 0x800) !== 0,
    });
    at += 46 + nameLength + extra + comment;
  }
  return entries;
}

module.exports = {
  AVAILABLE, UNAVAILABLE, NO_CATEGORY, DOT_PNG, ZED, CABLE, BULB, LAMP, SHOP,
  settingsRecord, toolbarButton, saveDownload, downloadFrom, PACKAGE_FOR_SHOP, PACKAGE_FOR_CUSTOMER, openFile, readCatalogue, zipEntries,
};
