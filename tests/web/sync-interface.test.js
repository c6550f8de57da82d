// The host's sync folder interface as Chromium meets it: the page the host
// served sets the folder and writes, reads and renames its files with
// fetch; a page on another local port tries the same through every way a
// page has (fetch, a no-cors fetch, a form post, a picture) and
// neither reads the key nor changes a file.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const readline = require('node:readline');
const { HOST_BINARY, launchBrowser } = require('./harness');

let home;
let host;
let hostUrl;
let hostile;
let hostileUrl;
let browser;
const folderOf = () => path.join(home, 'Documents', 'Tovrelin');

before(async () => {
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'sync-home-'));
  host = spawn(HOST_BINARY, [], {
    env: { ...process.env, HOME: home, TOVRELIN_PORT: '0', TOVRELIN_NO_BROWSER: '1' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  hostUrl = (await new Promise((resolve) => readline.createInterface({ input: host.stdout }).once('line', resolve)))
    .replace(/\/$/, '');
  // Another program's page on another port of 127.0.0.1: same site, other origin.
  hostile = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><title>other</title>');
  });
  await new Promise((resolve) => hostile.listen(0, '127.0.0.1', resolve));
  hostileUrl = `http://127.0.0.1:${hostile.address().port}/`;
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (hostile) hostile.close();
  if (host) host.kill();
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

// What the page would do: ask for the key, then call the interface with it.
async function pageCalls(page, calls) {
  return page.evaluate(async (calls) => {
    const { key } = await (await fetch('/sync/key')).json();
    const answers = [];
    for (const [method, target, body] of calls) {
      const res = await fetch(target, { method, body, headers: { 'X-Tovrelin-Key': key } });
      const type = res.headers.get('content-type') || '';
      answers.push({ status: res.status, body: type.startsWith('application/json') ? await res.json() : await res.text() });
    }
    return answers;
  }, calls);
}

test('the page sets the default folder and writes, renames, lists and reads its files', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(hostUrl + '/app');
  const sha = 'e'.repeat(64);
  const [folder, made, append, again, temp, renamed, list, read] = await pageCalls(page, [
    ['GET', '/sync/folder'],
    ['POST', '/sync/folder?create=1', folderOf()],
    ['POST', '/sync/append?name=pc1.changes.jsonl&at=0', '{"n":"سلام"}\n'],
    ['POST', '/sync/append?name=pc1.changes.jsonl&at=0', '{"n":"سلام"}\n'],
    ['POST', `/sync/append?name=pictures/${sha}.png.pc1.tmp&at=0`, new Uint8Array([137, 80, 78, 71])],
    ['POST', `/sync/rename?from=pictures/${sha}.png.pc1.tmp&to=pictures/${sha}.png`],
    ['GET', '/sync/list'],
    ['GET', '/sync/read?name=pc1.changes.jsonl'],
  ]);
  assert.deepEqual(folder, { status: 200, body: { folder: null, defaultFolder: folderOf() } });
  assert.deepEqual(made, { status: 200, body: { folder: folderOf(), created: true } });
  const line = Buffer.byteLength('{"n":"سلام"}\n');
  assert.deepEqual(append, { status: 200, body: { size: line } });
  assert.deepEqual(again, { status: 409, body: { error: 'size-differs', size: line } });
  assert.equal(temp.status, 200);
  assert.equal(renamed.status, 200);
  assert.deepEqual(list.body.files.map((f) => [f.name, f.kind, f.size]),
    [['pc1.changes.jsonl', 'changes', line], [`pictures/${sha}.png`, 'picture', 4]]);
  assert.deepEqual(read, { status: 200, body: '{"n":"سلام"}\n' });
  assert.deepEqual([...fs.readFileSync(path.join(folderOf(), 'pictures', `${sha}.png`))], [137, 80, 78, 71]);
  await context.close();
});

test('another local page reads no key and changes no file, whatever it tries', async () => {
  fs.mkdirSync(folderOf(), { recursive: true });
  const changes = path.join(folderOf(), 'pc9.changes.jsonl');
  fs.writeFileSync(changes, 'kept\n');
  const context = await browser.newContext();
  const own = await context.newPage();
  await own.goto(hostUrl + '/app');
  const [set] = await pageCalls(own, [['POST', '/sync/folder', folderOf()]]);
  assert.equal(set.status, 200);

  const page = await context.newPage();
  await page.goto(hostileUrl);
  const tried = await page.evaluate(async (hostUrl) => {
    const outcome = async (p) => p.then((r) => `answered ${r.status} ${r.type}`, (e) => `failed ${e.name}`);
    const append = `${hostUrl}/sync/append?name=pc9.changes.jsonl&at=5`;
    const out = {
      key: await outcome(fetch(`${hostUrl}/sync/key`)),
      keyNoCors: await outcome(fetch(`${hostUrl}/sync/key`, { mode: 'no-cors' })),
      list: await outcome(fetch(`${hostUrl}/sync/list`, { headers: { 'X-Tovrelin-Key': 'guess' } })),
      appendNoCors: await outcome(fetch(append, { method: 'POST', mode: 'no-cors', body: 'evil\n' })),
      folderNoCors: await outcome(fetch(`${hostUrl}/sync/folder?create=1`, { method: 'POST', mode: 'no-cors', body: '/tmp' })),
    };
    // The key asked for as a picture: it does not load.
    out.image = await new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve('loaded');
      img.onerror = () => resolve('error');
      img.src = `${hostUrl}/sync/key`;
    });
    return out;
  }, hostUrl);
  assert.match(tried.key, /^failed TypeError$/, 'a cross-origin read of the key must fail');
  // Not even an opaque answer: Cross-Origin-Resource-Policy holds it back.
  assert.match(tried.keyNoCors, /^failed TypeError$/);
  assert.match(tried.list, /^failed TypeError$/);
  assert.equal(tried.image, 'error');

  // A form post, the way a page sends one without any script at all.
  await page.setContent(`<form method="post" enctype="text/plain"
    action="${hostUrl}/sync/append?name=pc9.changes.jsonl&amp;at=5"><input name="evil" value="1"></form>`);
  const [answer] = await Promise.all([
    page.waitForNavigation(),
    page.evaluate(() => document.forms[0].submit()),
  ]);
  assert.equal(answer.status(), 403);
  assert.equal(JSON.parse(await answer.text()).error, 'not-same-origin');

  assert.equal(fs.readFileSync(changes, 'utf8'), 'kept\n', 'a hostile page changed the file');
  const [folder] = await pageCalls(own, [['GET', '/sync/folder']]);
  assert.equal(folder.body.folder, folderOf(), 'a hostile page moved the folder');
  await context.close();
});

test('the page itself cannot reach the files by a form post or a no-cors fetch', async () => {
  const changes = path.join(folderOf(), 'pc9.changes.jsonl');
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(hostUrl + '/app');
  const status = await page.evaluate(async () => {
    const { key } = await (await fetch('/sync/key')).json();
    const r = await fetch('/sync/append?name=pc9.changes.jsonl&at=5',
      { method: 'POST', mode: 'no-cors', body: 'x\n', headers: { 'X-Tovrelin-Key': key } });
    return r.status;
  });
  // A no-cors request carries no key, whatever the script asks.
  assert.ok([0, 403].includes(status), String(status));
  assert.equal(fs.readFileSync(changes, 'utf8'), 'kept\n');
  await context.close();
});
