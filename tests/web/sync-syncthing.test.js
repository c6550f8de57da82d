// Two PCs whose folders two real Syncthing instances keep in step (on
// loopback, no discovery, relays or NAT): the second PC, empty, takes the
// first one's list; both are edited while Syncthing is paused; once it runs
// again both PCs hold the same list and list the same clash. The time from
// a change typed on one PC to its showing on the other is printed.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launchBrowser } = require('./harness');
const { addCategoryThroughManager } = require('./editor-helpers');
const { openPc, stopHosts, addProduct, editProduct, startSync, bothEqual, listedClashes, shopOf } = require('./sync-helpers');
const { available, startTwoSyncthings } = require('./syncthing');

let root;
let syncthings;
let browser;
const hosts = [];
let a;
let b;

before(async () => {
  if (!available()) return;
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'sync-syncthing-'));
  syncthings = await startTwoSyncthings(root);
  browser = await launchBrowser();
  a = await openPc(browser, hosts);
  b = await openPc(browser, hosts);
});

after(async () => {
  if (browser) await browser.close();
  stopHosts(hosts);
  if (syncthings) syncthings.stop();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

test('through two Syncthing instances: join, edits while paused, the same list and the same clash on both', { skip: !available() && 'syncthing is not installed (scripts/bootstrap installs it)' }, async () => {
  const [dirA, dirB] = syncthings.dirs;
  await addCategoryThroughManager(a, 'ابزار');
  await addProduct(a, { name: 'دریل', price: 1500000, picture: true });
  await startSync(a, 'پیشخوان', dirA);
  // The snapshot reaches B's folder through Syncthing.
  for (let i = 0; i < 120 && !fs.readdirSync(dirB).some((f) => f.endsWith('.snapshot.json')); i++) await new Promise((r) => setTimeout(r, 250));
  for (let i = 0; i < 120 && !(fs.existsSync(path.join(dirB, 'pictures')) && fs.readdirSync(path.join(dirB, 'pictures')).length); i++) await new Promise((r) => setTimeout(r, 250));
  await startSync(b, 'دفتر', dirB);
  const joined = await shopOf(b);
  assert.deepEqual(joined.map((p) => [p.name, p.picture]), [['دریل', true]]);

  await syncthings.pause();
  await editProduct(a, 'دریل', { ePrice: 1600000 });
  await editProduct(b, 'دریل', { ePrice: 1700000, eName: 'دریل چکشی' });
  await addProduct(a, { name: 'انبردست', price: 200000 });
  await Promise.all([a, b].map((p) => p.evaluate(() => window.__tovrelin.sync.syncOnce())));
  assert.equal((await shopOf(b)).length, 1, 'nothing crossed while Syncthing was paused');
  await syncthings.resume();
  const list = await bothEqual(a, b, (l) => l.length === 2 && l.some((p) => p.name === 'دریل چکشی'), 240);
  assert.equal(list.find((p) => p.name === 'دریل چکشی').price, 1700000);
  const [onA, onB] = [await listedClashes(a), await listedClashes(b)];
  assert.equal(onA.length, 1);
  assert.equal(onB.length, 1);
  for (const text of [onA[0], onB[0]]) assert.match(text, /قیمت/);

  // Typed on A, shown on B: the page's own three-second round and Syncthing's delivery.
  await a.locator('#closeClashes').click();
  await b.locator('#closeClashes').click();
  await a.keyboard.press('Escape');
  await b.keyboard.press('Escape');
  const typed = Date.now();
  await editProduct(a, 'انبردست', { ePrice: 210000 });
  await b.waitForFunction(() => products.some((p) => p.name === 'انبردست' && p.price === 210000), null, { timeout: 60000, polling: 100 });
  console.log(`typed on A, shown on B through Syncthing: ${((Date.now() - typed) / 1000).toFixed(1)} s`);
  assert.deepEqual(a.errors.concat(b.errors), []);
});
