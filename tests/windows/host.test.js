// The Windows host exe under Wine: the same page as the native build, the
// redirect, and a second start handing over to the first.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const { built, freePortRange, WinePrefix, get } = require('./wine');

let wine;
let port;
let host;

before(async () => {
  wine = new WinePrefix();
  await wine.boot();
  port = await freePortRange();
}, { timeout: 180000 });

after(async () => {
  if (wine) await wine.close();
});

const hostEnv = () => ({ TOVRELIN_PORT: String(port), TOVRELIN_NO_BROWSER: '1' });

test('serves the native build\'s page at /app and redirects everything else', { timeout: 60000 }, async () => {
  host = wine.start(built.host, [], { env: hostEnv() });
  const address = `http://127.0.0.1:${port}/`;
  assert.equal(await host.firstLine, address);

  const page = await get(address + 'app?x=1');
  assert.equal(page.status, 200);
  assert.equal(page.headers.get('content-type'), 'text/html; charset=utf-8');
  assert.equal(page.headers.get('cache-control'), 'no-store');
  assert.ok(page.body.equals(fs.readFileSync(built.nativePage)), 'page bytes differ from build/web/index.html');
  assert.equal(page.headers.get('x-content-type-options'), 'nosniff');
  assert.equal(page.headers.get('referrer-policy'), 'no-referrer');

  const answers = [page];
  for (const p of ['', 'app/', 'favicon.ico']) {
    const redirect = await get(address + p);
    assert.equal(redirect.status, 302, p);
    assert.equal(redirect.headers.get('location'), '/app', p);
    answers.push(redirect);
  }
  for (const a of answers) {
    assert.equal(a.headers.get('content-security-policy'), "frame-ancestors 'none'");
    assert.equal(a.headers.get('x-frame-options'), 'DENY');
  }
});

// What a raw request gets: status, headers, and whether a body came.
function rawGet(headers, body) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: '/app', method: body ? 'POST' : 'GET', headers, agent: false },
      (res) => {
        let length = 0;
        res.on('data', (c) => (length += c.length));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, length }));
      });
    req.on('error', reject);
    req.end(body);
  });
}

test('refuses other host names and oversized bodies, and serves on', { timeout: 60000 }, async () => {
  assert.ok(host, 'the first test started the host');
  const foreign = await rawGet({ Host: 'evil.example' });
  assert.equal(foreign.status, 421);
  assert.equal(foreign.length, 0);
  assert.equal(foreign.headers['x-frame-options'], 'DENY');

  const big = await rawGet({ Host: `127.0.0.1:${port}` }, Buffer.alloc(100 * 1024, 'b'));
  assert.equal(big.status, 413);
  assert.equal((await get(`http://127.0.0.1:${port}/app`)).status, 200);
});

test('a second start finds the first, points at it and exits 0', { timeout: 60000 }, async () => {
  assert.ok(host, 'the first test started the host');
  const second = wine.start(built.host, [], { env: hostEnv() });
  assert.equal(await second.firstLine, `http://127.0.0.1:${port}/`);
  assert.equal(await second.exited, 0);
  assert.equal((await get(`http://127.0.0.1:${port}/app`)).status, 200, 'the first host still serves');
  assert.equal(wine.processes('tovrelin-host.exe').length, 1);
});

test('a home port held silent for 7 s, as right after an upgrade, is still taken', { timeout: 60000 }, async () => {
  const home = await freePortRange();
  // Listens but never answers, then lets go: past the three asks of about
  // five seconds that would have moved the host to the next port.
  const accepted = [];
  const holder = net.createServer((socket) => accepted.push(socket));
  await new Promise((resolve) => holder.listen(home, '127.0.0.1', resolve));
  const release = setTimeout(() => {
    holder.close();
    // Reset, not closed: a closing side here would leave TIME_WAIT behind.
    for (const socket of accepted) socket.resetAndDestroy();
  }, 7000);
  try {
    const late = wine.start(built.host, [], { env: { TOVRELIN_PORT: String(home), TOVRELIN_NO_BROWSER: '1' } });
    assert.equal(await late.firstLine, `http://127.0.0.1:${home}/`);
    assert.ok(accepted.length > 3, `asked ${accepted.length} times`);
    assert.equal((await get(`http://127.0.0.1:${home}/app`)).status, 200);
  } finally {
    clearTimeout(release);
    holder.close();
  }
});
