// Helpers for the tests of windows, safety copies, automatic backups and
// closing: a second window of the same browser, the whole stored state,
// what a window shows, and waiting for a condition.
'use strict';

const { CATEGORY_KEY, SETTINGS_KEY, AD_TEXT_KEY, loadReady } = require('./data-helpers');

// Another window (tab) of the same browser, loaded and holding the data.
// env.open() makes a new browser each time; this shares the context.
async function openAnotherWindow(env, context) {
  const page = await context.newPage();
  page.dialogSeen = [];
  page.on('dialog', (d) => { page.dialogSeen.push(d.message()); d.accept(); });
  await loadReady(page, env);
  return page;
}

// Everything a replacement touches, as stored: the records by id and the
// three localStorage texts.
function storedState(page) {
  return page.evaluate(async ([keys]) => ({
    products: (await readAll()).sort((a, b) => a.id - b.id),
    local: Object.fromEntries(keys.map((k) => [k, localStorage.getItem(k)])),
  }), [[CATEGORY_KEY, SETTINGS_KEY, AD_TEXT_KEY]]);
}

// What a window shows: the rows' names in order, the counter, the ad text box.
function shownState(page) {
  return page.evaluate(() => ({
    rows: [...document.querySelectorAll('#rows tr.product-row .name')].map((td) => td.textContent),
    count: document.getElementById('count').textContent,
    adText: document.getElementById('adText').value,
  }));
}

async function waitUntil(check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

function noticeShown(page) {
  return page.evaluate(() => {
    const notice = document.getElementById('windowNotice');
    return notice.hidden ? null : document.getElementById('windowNoticeTitle').textContent;
  });
}

module.exports = { openAnotherWindow, storedState, shownState, waitUntil, noticeShown };
