#!/usr/bin/env node
// Host benchmark: start to first page answer, requests per second for "/app"
// (wrk), peak memory, executable sizes. Prints medians; never fails on time.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const readline = require('node:readline');

const ROOT = path.resolve(__dirname, '..');
const HOST = process.env.TOVRELIN_HOST || path.join(ROOT, 'build', 'tovrelin-host');
const WIN_HOST = path.join(ROOT, 'build-win', 'tovrelin-host.exe');
const RUNS = Number(process.env.RUNS || 11);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    }).on('error', reject);
  });
}

// Starts the host and resolves with its process, URL and the milliseconds
// from spawning it to the first 200 answer for "/app".
function startTimed() {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const proc = spawn(HOST, [], { env: { ...process.env, TOVRELIN_PORT: '0', TOVRELIN_NO_BROWSER: '1' } });
    proc.on('error', reject);
    readline.createInterface({ input: proc.stdout }).once('line', async (url) => {
      const status = await get(url + 'app');
      const ms = Number(process.hrtime.bigint() - t0) / 1e6;
      if (status !== 200) reject(new Error(`status ${status}`));
      resolve({ proc, url, ms });
    });
  });
}

function peakKiB(pid) {
  const m = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) : NaN;
}

function wrkRps(url) {
  const out = execFileSync('wrk', ['-t2', '-c16', '-d4s', url], { encoding: 'utf8' });
  return Number(/Requests\/sec:\s+([\d.]+)/.exec(out)[1]);
}

(async () => {
  const starts = [];
  for (let i = 0; i < RUNS; i++) {
    const h = await startTimed();
    starts.push(h.ms);
    h.proc.kill();
  }
  console.log(`start to first 200 for /app: median ${median(starts).toFixed(1)} ms over ${RUNS} starts`);

  const h = await startTimed();
  console.log(`peak memory after start: ${peakKiB(h.proc.pid)} KiB`);
  let haveWrk = true;
  try { execFileSync('wrk', ['--version'], { stdio: 'ignore' }); } catch (e) { haveWrk = e.status === 1; }
  if (haveWrk) {
    const rps = [];
    for (let i = 0; i < 3; i++) rps.push(wrkRps(h.url + 'app'));
    console.log(`requests per second for /app (wrk, 2 threads, 16 connections): median ${median(rps).toFixed(0)}`);
  } else {
    console.log('requests per second: wrk not installed');
  }
  console.log(`peak memory after load: ${peakKiB(h.proc.pid)} KiB`);
  h.proc.kill();

  const size = (f) => (fs.existsSync(f) ? `${fs.statSync(f).size} bytes` : 'not built');
  console.log(`page size: ${size(path.join(ROOT, 'build', 'web', 'index.html'))}`);
  console.log(`native host size: ${size(HOST)}`);
  console.log(`Windows host size: ${size(WIN_HOST)}`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
