// Helpers for the list tests: texts spelled two ways, the database read
// store by store, a row's description box, and the blocks of records.
'use strict';

// Text that differs only in how Persian is written: each pair stored both
// ways, one product per spelling, in the field named; either spelling typed
// finds both products.
const SPELLING_PAIRS = [
  ['سیمی', 'سيمي', 'name'],           // Persian and Arabic yeh
  ['کابل', 'كابل', 'description'],    // Persian and Arabic kaf
  ['CHG-25W', 'CHG-۲۵W', 'sku'],      // ASCII and Persian digits
  ['آیفون 15', 'آیفون ۱۵', 'name'],
  ['میلی آمپر', 'میلی\u200cآمپر', 'category'], // space and half-space
];

// The products of SPELLING_PAIRS, named "<pair> <spelling>" (1 and 2) unless
// the pair sits in the name, then "هدفون <spelling>".
function spellingProducts() {
  const list = [];
  SPELLING_PAIRS.forEach(([one, other, field], i) => {
    [one, other].forEach((spelling, k) => {
      const p = { id: list.length + 1, name: `نمونه ${i} ${k + 1}`, sku: '', category: '', description: '', price: 0, status: 'موجود' };
      if (field === 'name') p.name = 'هدفون ' + spelling;
      else p[field] = spelling;
      list.push(p);
    });
  });
  return list;
}

// Every key and value of every store of the database, read directly; a
// thumbnail is given as its type and size.
function rawDatabase(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('tovrelin_v150');
    req.onsuccess = () => {
      const db = req.result;
      const names = [...db.objectStoreNames];
      const tx = db.transaction(names);
      const out = { version: db.version, stores: {} };
      for (const name of names) {
        const entries = out.stores[name] = [];
        tx.objectStore(name).openCursor().onsuccess = (ev) => {
          const cursor = ev.target.result;
          if (!cursor) return;
          const v = cursor.value;
          entries.push([cursor.key, v && v.bytes instanceof ArrayBuffer ? { type: v.type, size: v.bytes.byteLength } : v]);
          cursor.continue();
        };
      }
      tx.oncomplete = () => { db.close(); resolve(out); };
      tx.onerror = () => reject(tx.error);
    };
    req.onerror = () => reject(req.error);
  }));
}

// A row's description box as a user reaches it: a click makes the text a
// textarea, which the returned locator finds. `scope` is the page (with the
// product's id) or a row's locator.
async function descriptionArea(scope, id) {
  const within = id === undefined ? scope : scope.locator('#rows');
  const which = id === undefined ? '' : `[data-id="${id}"]`;
  await within.locator(`.inline-desc${which}`).click();
  return within.locator(`textarea.inline-desc${which}`);
}

// The description a row's box shows, as text or in its textarea.
function shownDescription(page, id) {
  return page.locator(`#rows .inline-desc[data-id="${id}"]`)
    .evaluate((box) => (box instanceof HTMLTextAreaElement ? box.value : box.textContent));
}

// Resolves once the blocks the records are also kept in (made in idle time)
// hold exactly the stored records; rejects after a minute.
async function recordBlocksMade(page) {
  const blocksHoldRecords = () => page.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('tovrelin_v150');
    req.onsuccess = () => {
      const tx = req.result.transaction(['products', 'record-blocks']);
      const records = tx.objectStore('products').getAll();
      const blocks = tx.objectStore('record-blocks').getAll();
      tx.oncomplete = () => { req.result.close(); resolve(JSON.stringify(blocks.result.flat()) === JSON.stringify(records.result)); };
    };
  }));
  for (let tries = 0; !await blocksHoldRecords(); tries++) {
    if (tries === 600) throw new Error('the blocks of records were not made');
    await page.waitForTimeout(100);
  }
}

module.exports = { rawDatabase, recordBlocksMade, SPELLING_PAIRS, spellingProducts, descriptionArea, shownDescription };
