#!/usr/bin/env node
// Host benchmark: start to first page answer, requests per second for "/app"
// (wrk), memory and threads while many connections are held open by clients
// that send nothing, half a request head or an oversized body, and whether a
// fresh request is answered meanwhile; executable sizes. Prints medians;
// never fails on time.
//
// TOVRELIN_HOST: the host binary (build/tovrelin-host). TOVRELIN_HOST_PEER:
// another build measured in the same run (for example the one before a
// change); its figures follow in brackets, wrk runs alternate between the two.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const readline = require('node:readline');

const ROOT = path.resolve(__dirname, '..');
const HOST = process.env.TOVRELIN_HOST || path.join(ROOT, 'build', 'tovrelin-host');
const PEER = process.env.TOVRELIN_HOST_PEER || '';
const WIN_HOST = path.join(ROOT, 'build-win', 'tovrelin-host.exe');
const RUNS = Number(process.env.RUNS || 11);
const WRK_ROUNDS = Number(process.env.WRK_ROUNDS || 5);
const HOLD_SECONDS = 12; // past the host's 10 s head time-out, under the 30 s allowed

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Status and milliseconds of one GET, or the error when none came in time.
function get(url, timeoutMs = 5000) {
  return new Promise((resolve) => {
    const t0 = process.hrtime.bigint();
    const req = http.get(url, { agent: false, timeout: timeoutMs }, (res) => {
      res.resume();
      res.on('end', () => resolve({ status: res.statusCode, ms: Number(process.hrtime.bigint() - t0) / 1e6 }));
    });
    req.on('timeout', () => req.destroy(new Error(`no answer within ${timeoutMs} ms`)));
    req.on('error', (e) => resolve({ error: e.message }));
  });
}

// Starts a host and resolves with its process, URL and the milliseconds
// from spawning it to the first 200 answer for "/app".
function startTimed(binary) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const proc = spawn(binary, [], { env: { ...process.env, TOVRELIN_PORT: '0', TOVRELIN_NO_BROWSER: '1' } });
    proc.on('error', reject);
    readline.createInterface({ input: proc.stdout }).once('line', async (url) => {
      const res = await get(url + 'app');
      const ms = Number(process.hrtime.bigint() - t0) / 1e6;
      if (res.status !== 200) reject(new Error(`first answer: ${res.status || res.error}`));
      resolve({ proc, url, ms });
    });
  });
}

async function stop(h) {
  const ended = new Promise((r) => h.proc.once('exit', r));
  h.proc.kill();
  await ended;
}

function procStatus(pid) {
  const text = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(text)[1]);
  return {
    rssKiB: field('VmRSS'),
    peakKiB: field('VmHWM'),
    threads: field('Threads'),
    descriptors: fs.readdirSync(`/proc/${pid}/fd`).length,
  };
}

// CPU seconds (user + system) the process has used.
function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

function haveWrk() {
  try {
    execFileSync('wrk', ['--version'], { stdio: 'ignore' });
    return true;
  } catch (e) {
    return e.status === 1; // wrk --version exits 1
  }
}

// One wrk run: requests per second and the host's CPU microseconds per request.
function wrkRun(h) {
  const cpu0 = cpuSeconds(h.proc.pid);
  const out = execFileSync('wrk', ['-t2', '-c16', '-d4s', h.url + 'app'], { encoding: 'utf8' });
  const cpu = cpuSeconds(h.proc.pid) - cpu0;
  const requests = Number(/(\d+) requests in/.exec(out)[1]);
  const errors = /Non-2xx or 3xx responses: (\d+)/.exec(out);
  if (errors) throw new Error(`wrk saw ${errors[1]} failed answers`);
  return { rps: Number(/Requests\/sec:\s+([\d.]+)/.exec(out)[1]), cpuUs: (cpu * 1e6) / requests };
}

// Opens `count` connections that each send `firstBytes` (and `then`, when
// given, after them) and then wait; samples the host at 2 s and near the
// end of the hold, with a fresh request for the page each time.
async function hold(h, { count, firstBytes = '', then = null }) {
  const port = Number(new URL(h.url).port);
  const sockets = [];
  for (let i = 0; i < count; i++) {
    const s = net.connect(port, '127.0.0.1');
    s.ended = false;
    s.on('error', () => {});
    s.on('close', () => (s.ended = true));
    s.on('data', () => {});
    s.once('connect', () => {
      if (firstBytes) s.write(firstBytes);
      if (then) s.write(then);
    });
    sockets.push(s);
    if (i % 200 === 199) await sleep(10); // let the host accept as they come
  }
  const opened = Date.now();
  const samples = [];
  for (const at of [2, HOLD_SECONDS - 0.5]) {
    await sleep(opened + at * 1000 - Date.now());
    const fresh = await get(h.url + 'app');
    samples.push({
      at,
      ...procStatus(h.proc.pid),
      open: sockets.filter((s) => !s.ended).length,
      fresh: fresh.status ? `${fresh.status} in ${fresh.ms.toFixed(1)} ms` : fresh.error,
    });
  }
  for (const s of sockets) s.destroy();
  await sleep(500);
  return samples;
}

function describe(samples) {
  return samples
    .map(
      (s) =>
        `at ${s.at} s: RSS ${s.rssKiB} KiB, ${s.threads} threads, ${s.descriptors} descriptors, ` +
        `${s.open} held connections still open; fresh GET /app: ${s.fresh}`,
    )
    .join('\n    ');
}

async function measure(binary, label) {
  const starts = [];
  for (let i = 0; i < RUNS; i++) {
    const h = await startTimed(binary);
    starts.push(h.ms);
    await stop(h);
  }
  const h = await startTimed(binary);
  const result = { label, binary, startMs: median(starts), afterStart: procStatus(h.proc.pid), h };
  return result;
}

async function holds(h) {
  const port = Number(new URL(h.url).port);
  const head = `GET /app HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`;
  const body = Buffer.alloc(999999, 'x');
  return [
    ['2,000 idle connections (nothing sent)', await hold(h, { count: 2000 })],
    ['2,000 connections with half a request head', await hold(h, { count: 2000, firstBytes: head })],
    [
      '300 connections sending 999,999 bytes of a promised 1,000,000-byte body',
      await hold(h, { count: 300, firstBytes: `POST /app HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Length: 1000000\r\n\r\n`, then: body }),
    ],
  ];
}

(async () => {
  const hosts = [await measure(HOST, 'host')];
  if (PEER) hosts.push(await measure(PEER, 'peer'));
  const bracket = (f) => (hosts.length > 1 ? ` [peer: ${f(hosts[1])}]` : '');

  console.log(`host: ${HOST}${PEER ? `\npeer: ${PEER}` : ''}`);
  console.log(`start to first 200 for /app: median ${hosts[0].startMs.toFixed(1)} ms over ${RUNS} starts` +
    bracket((x) => `${x.startMs.toFixed(1)} ms`));
  console.log(`memory after start: RSS ${hosts[0].afterStart.rssKiB} KiB, ${hosts[0].afterStart.threads} threads` +
    bracket((x) => `${x.afterStart.rssKiB} KiB, ${x.afterStart.threads} threads`));

  if (haveWrk()) {
    const runs = hosts.map(() => []);
    for (let round = 0; round < WRK_ROUNDS; round++) hosts.forEach((x, i) => runs[i].push(wrkRun(x.h)));
    const rps = runs.map((r) => median(r.map((x) => x.rps)));
    const cpu = runs.map((r) => median(r.map((x) => x.cpuUs)));
    console.log(`requests per second for /app (wrk, 2 threads, 16 connections, ${WRK_ROUNDS} runs of 4 s` +
      `${PEER ? ' alternating with the peer' : ''}): median ${rps[0].toFixed(0)}` +
      (PEER ? ` [peer: ${rps[1].toFixed(0)}; ratio ${(rps[0] / rps[1]).toFixed(2)}]` : ''));
    console.log(`  host CPU per request: median ${cpu[0].toFixed(1)} µs` + (PEER ? ` [peer: ${cpu[1].toFixed(1)} µs]` : ''));
    console.log(`  all runs (requests/s): ${runs.map((r) => r.map((x) => x.rps.toFixed(0)).join(' ')).join(' | ')}`);
  } else {
    console.log('requests per second: wrk not installed');
  }
  hosts.forEach((x) => console.log(`peak memory after load (${x.label}): ${procStatus(x.h.proc.pid).peakKiB} KiB`));

  for (const x of hosts) {
    console.log(`connections held for ${HOLD_SECONDS} s (${x.label}):`);
    for (const [what, samples] of await holds(x.h)) console.log(`  ${what}:\n    ${describe(samples)}`);
    console.log(`  peak memory over the holds (${x.label}): ${procStatus(x.h.proc.pid).peakKiB} KiB`);
    await stop(x.h);
  }

  const size = (f) => (fs.existsSync(f) ? `${fs.statSync(f).size} bytes` : 'not built');
  console.log(`page size: ${size(path.join(ROOT, 'build', 'web', 'index.html'))}`);
  console.log(`native host size: ${size(HOST)}`);
  console.log(`Windows host size: ${size(WIN_HOST)}`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
