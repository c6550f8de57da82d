'use strict';

// A browser killed outright (a crash, a power cut, a forced end) a moment
// after the last key of a description: the next start shows the text.
// The browser runs on a profile folder of its own, so that what it kept on
// disk is all the next start has.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { chromium } = require('playwright-core');
const { usePage, CHROMIUM_ARGS, hookContext } = require('./harness');
const { seedThroughPage } = require('./data-helpers');
const { descriptionArea, shownDescription } = require('./list-helpers');

const env = usePage();

// Starts Chromium on `profile`; resolves with its process and the browser connected over CDP.
function startBrowser(profile) {
  return new Promise((resolve, reject) => {
    const proc = spawn(process.env.CHROMIUM || '/usr/bin/chromium',
      [...CHROMIUM_ARGS, `--user-data-dir=${profile}`, '--remote-debugging-port=0', 'about:blank'],
      { stdio: ['ignore', 'ignore', 'pipe'] });
    proc.on('error', reject);
    let seen = '';
    proc.stderr.on('data', (chunk) => {
      seen += chunk;
      const found = /DevTools listening on (ws:\/\/\S+)/.exec(seen);
      if (found && !proc.connecting) {
        proc.connecting = true;
        chromium.connectOverCDP(found[1]).then((browser) => resolve({ proc, browser }), reject);
      }
    });
  });
}

async function openPage(browser) {
  const context = await hookContext(browser.contexts()[0]);
  const page = await context.newPage();
  await page.goto(env.appUrl);
  await page.waitForFunction(() => window.__tovrelinReady === true);
  return page;
}

function killed(proc) {
  return new Promise((resolve) => {
    proc.once('exit', resolve);
    process.kill(proc.pid, 'SIGKILL');
  });
}

test('a browser killed 100 ms after the last key of a description shows the text at the next start', async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tovrelin-crash-'));
  try {
    const typed = ['نوشته پیش از', 'مرگ مرورگر ۱۲۳'];
    let first = await startBrowser(profile);
    let page = await openPage(first.browser);
    await seedThroughPage(page, {
      products: [{ id: 1, name: 'پیچ', category: 'ابزار', status: 'موجود', description: 'قدیمی' },
        { id: 2, name: 'مهره', category: 'ابزار', status: 'موجود', description: '' }],
      categories: ['ابزار'],
    });
    // The delayed save must not be what keeps the text.
    await page.evaluate(() => {
      const later = window.setTimeout;
      window.setTimeout = (run, delay, ...rest) => later(run, delay === 450 ? 600000 : delay, ...rest);
    });
    const box = await descriptionArea(page, 1);
    await box.press('Control+a');
    await page.keyboard.type(typed[0]);
    await descriptionArea(page, 2);
    await page.keyboard.type(typed[1]);
    await new Promise((r) => setTimeout(r, 100));
    await killed(first.proc);

    const again = await startBrowser(profile);
    try {
      page = await openPage(again.browser);
      assert.equal(await shownDescription(page, 1), typed[0]);
      assert.equal(await shownDescription(page, 2), typed[1]);
      const stored = await page.evaluate(() => readAll());
      assert.deepEqual(stored.sort((a, b) => a.id - b.id).map((p) => p.description), typed);
    } finally {
      await killed(again.proc);
    }
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
