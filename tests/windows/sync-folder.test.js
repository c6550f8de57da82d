// The Windows host's sync folder interface under Wine: the default folder
// from the Documents known folder, a Persian folder path through the wide
// file calls, and a junction-free write, rename, list and read.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { built, freePortRange, WinePrefix, windowsPath } = require('./wine');

let wine;
let port;

before(async () => {
  wine = new WinePrefix();
  await wine.boot();
  port = await freePortRange();
}, { timeout: 180000 });

after(async () => {
  if (wine) await wine.close();
});

// A request as the page's fetch sends it.
function call(method, target, { key, body } = {}) {
  const headers = { 'Sec-Fetch-Site': 'same-origin', 'Sec-Fetch-Mode': 'cors' };
  if (key) headers['X-Tovrelin-Key'] = key;
  if (method !== 'GET') headers.Origin = `http://127.0.0.1:${port}`;
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: encodeURI(target), method, headers, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        const json = (res.headers['content-type'] || '').startsWith('application/json');
        resolve({ status: res.statusCode, body: json ? JSON.parse(text) : text });
      });
    });
    req.on('error', reject);
    req.end(body);
  });
}

test('the Windows host writes, renames, lists and reads in a Persian folder', { timeout: 90000 }, async () => {
  const host = wine.start(built.host, [], { env: { TOVRELIN_PORT: String(port), TOVRELIN_NO_BROWSER: '1' } });
  assert.equal(await host.firstLine, `http://127.0.0.1:${port}/`);
  const { body: { key } } = await call('GET', '/sync/key');
  assert.match(key, /^[0-9a-f]{64}$/);

  const folder = await call('GET', '/sync/folder', { key });
  assert.equal(folder.body.folder, null);
  assert.match(folder.body.defaultFolder, /^C:\\users\\[^\\]+\\(My )?Documents\\Tovrelin$/i);

  const unixFolder = path.join(wine.dir, 'پوشه همگام‌سازی');
  const set = await call('POST', '/sync/folder?create=1', { key, body: windowsPath(unixFolder) });
  assert.deepEqual(set.body, { folder: windowsPath(unixFolder), created: true });
  assert.ok(fs.statSync(unixFolder).isDirectory(), 'the folder was not made under its Persian name');

  const sha = 'f'.repeat(64);
  assert.deepEqual((await call('POST', '/sync/append?name=pc1.changes.jsonl&at=0', { key, body: 'یک\n' })).body,
    { size: Buffer.byteLength('یک\n') });
  assert.equal((await call('POST', '/sync/append?name=pc1.changes.jsonl&at=0', { key, body: 'دو\n' })).status, 409);
  assert.equal((await call('POST', `/sync/append?name=pictures/${sha}.jpg.w.tmp&at=0`, { key, body: 'jpeg' })).status, 200);
  assert.equal((await call('POST', `/sync/append?name=pictures/${sha}.jpg.w.tmp&at=0`, { key, body: 'JPEG' })).status, 200);
  assert.equal((await call('POST', `/sync/rename?from=pictures/${sha}.jpg.w.tmp&to=pictures/${sha}.jpg`, { key })).status, 200);
  fs.writeFileSync(path.join(unixFolder, 'notes.txt'), 'x');

  const list = await call('GET', '/sync/list', { key });
  assert.deepEqual(list.body.files.map((f) => [f.name, f.kind, f.size]),
    [['pc1.changes.jsonl', 'changes', Buffer.byteLength('یک\n')], [`pictures/${sha}.jpg`, 'picture', 4]]);
  assert.deepEqual(list.body.others, ['notes.txt']);
  assert.ok(Math.abs(list.body.files[0].modified - Date.now()) < 60000, 'modified time in ms since 1970');
  assert.equal((await call('GET', '/sync/read?name=pc1.changes.jsonl', { key })).body, 'یک\n');
  assert.equal(fs.readFileSync(path.join(unixFolder, 'pictures', `${sha}.jpg`), 'utf8'), 'JPEG');
  assert.deepEqual((await call('GET', '/sync/read?name=..\\pc1.changes.jsonl', { key })).body, { error: 'bad-name' });
  assert.deepEqual((await call('POST', '/sync/folder', { key, body: 'C:Tovrelin' })).body, { error: 'bad-path' });
  assert.equal((await call('GET', '/sync/list', { key: 'f'.repeat(64) })).status, 403);
});
