'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, usePage } = require('./harness');
const { VERSION } = require('./version');

const env = usePage();

test('the host root redirects to the right-to-left Persian page', async () => {
  const { context, page } = await env.open();
  // Everything the browser asks the host for, its own requests (the icon) too.
  const asked = [];
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  cdp.on('Network.requestWillBeSent', (e) => asked.push(new URL(e.request.url).pathname));
  const response = await page.goto(env.url);
  assert.equal(new URL(page.url()).pathname, '/app');
  assert.equal(response.status(), 200);
  assert.equal(response.headers()['cache-control'], 'no-store');
  assert.equal(await page.title(), 'Tovrelin - نسخه ' + VERSION);
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'fa');
  const served = await response.body();
  assert.ok(served.equals(fs.readFileSync(path.join(ROOT, 'build', 'web', 'index.html'))));
  assert.equal(await page.evaluate(() => typeof JSZip), 'function', 'JSZip is inlined');
  await page.waitForFunction(() => window.__tovrelinReady === true);
  await page.waitForTimeout(500);
  assert.deepEqual(asked, ['/', '/app'], 'the page and nothing else, not even an icon');
  assert.deepEqual(page.errors, []);
  await context.close();
});
