// Runs the Windows build under Wine for the end-to-end tests: one fresh
// prefix per test file, the built exes, Unix-to-Windows path names, free
// ports, and the Windows processes running in a prefix.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { VERSION } = require('../web/version');

const repo = path.resolve(__dirname, '..', '..');
const winBuild = path.resolve(process.env.TOVRELIN_WIN_BUILD || path.join(repo, 'build-win'));
const nativeBuild = path.resolve(process.env.TOVRELIN_BUILD || path.join(repo, 'build'));

const built = {
  installer: path.join(winBuild, 'installer', 'Tovrelin-Setup.exe'),
  payload: path.join(winBuild, 'installer', `Tovrelin-v${VERSION}.exe`),
  host: path.join(winBuild, 'tovrelin-host.exe'),
  fakePowershell: path.join(winBuild, 'tests', 'windows', 'fake-powershell.exe'),
  holdFile: path.join(winBuild, 'tests', 'windows', 'hold-file.exe'),
  nativePage: path.join(nativeBuild, 'web', 'index.html'),
};

// Wine's drive Z: is the Unix root, so every Unix path has a Windows name.
function windowsPath(unixPath) {
  return 'Z:' + path.resolve(unixPath).replace(/\//g, '\\');
}

// Five consecutive loopback ports that nothing listens on, away from the
// product's own 28461 so that test runs and a real copy do not meet.
async function freePortRange(count = 5) {
  const canBind = (port) =>
    new Promise((resolve) => {
      const server = net.createServer();
      server.once('error', () => resolve(false));
      server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
    });
  for (let attempt = 0; attempt < 50; attempt++) {
    const base = 29000 + Math.floor(Math.random() * 600) * 5;
    let free = true;
    for (let p = base; p < base + count && free; p++) free = await canBind(p);
    if (free) return base;
  }
  throw new Error('no free port range');
}

// A Wine prefix of its own, with a server kept alive for the whole file.
//
// Wine builds a started program's environment from the Unix one, but then
// lays the registry key "HKCU\Volatile Environment" over it, which sets
// LOCALAPPDATA, APPDATA and USERPROFILE to the prefix's own profile. That key
// is written afresh when a Wine session starts; deleting the three values
// once the server is up lets the Unix values (empty ones included) through
// to every program started in this session.
class WinePrefix {
  constructor() {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovrelin-wine-'));
    this.prefix = path.join(this.dir, 'prefix');
    this.children = new Set();
    this.env = {
      ...process.env,
      WINEPREFIX: this.prefix,
      WINEDEBUG: '-all',
      // No Mono or Gecko set-up during wineboot: nothing here needs them.
      WINEDLLOVERRIDES: 'mscoree,mshtml=',
      // Arguments and variables reach Windows decoded with the Unix locale.
      LC_ALL: 'C.UTF-8',
    };
  }

  async boot() {
    fs.mkdirSync(this.prefix);
    await this.exec('wineserver', ['-p']);  // detaches itself
    await this.exec('wineboot', ['-i']);
    for (const name of ['LOCALAPPDATA', 'APPDATA', 'USERPROFILE']) {
      await this.exec('wine', ['reg', 'delete', 'HKCU\\Volatile Environment', '/v', name, '/f']);
    }
  }

  // Starts a Windows program. Unix stderr is not kept: Wine hands it down to
  // every Windows child, so a pipe there would stay open as long as they run.
  start(exe, args = [], { env = {}, cwd = this.dir } = {}) {
    const child = spawn('wine', [exe, ...args], {
      env: { ...this.env, ...env },
      cwd,
      stdio: ['pipe', 'pipe', 'ignore'],
    });
    this.children.add(child);
    child.exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
    child.exited.then(() => this.children.delete(child));
    child.firstLine = new Promise((resolve) => {
      let text = '';
      child.stdout.on('data', (chunk) => {
        text += chunk.toString('utf8');
        const end = text.indexOf('\n');
        if (end >= 0) resolve(text.slice(0, end).trim());
      });
      child.exited.then(() => resolve(text.trim()));
    });
    return child;
  }

  // Runs a Windows program to its end and gives its exit status.
  async run(exe, args = [], options = {}) {
    const child = this.start(exe, args, options);
    child.stdout.resume();
    return child.exited;
  }

  exec(command, args) {
    return new Promise((resolve, reject) => {
      const child = spawn(command, args, { env: this.env, cwd: this.dir, stdio: 'ignore' });
      child.once('error', reject);
      child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${command} ${args.join(' ')}: ${code}`))));
    });
  }

  // The Windows programs of this prefix whose image has the given file name,
  // as { pid, image, args }. Wine shows a program's path (the Unix or Windows form
  // it was started by) as the process's first argument, and keeps
  // WINEPREFIX in its environment.
  processes(imageName) {
    const found = [];
    for (const entry of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const [argv0, ...rest] = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').map((a) => a.trim());
        if (argv0.split(/[\\/]/).pop().toLowerCase() !== imageName.toLowerCase()) continue;
        const environ = fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
        if (environ.includes(`WINEPREFIX=${this.prefix}`)) found.push({ pid: Number(entry), image: argv0, args: rest.filter(Boolean) });
      } catch {
        // the process ended while we looked
      }
    }
    return found;
  }

  async close() {
    for (const child of this.children) child.stdin.end();
    try {
      execFileSync('wineserver', ['-k'], { env: this.env, stdio: 'ignore' });
    } catch {
      // no server left to end
    }
    await Promise.all([...this.children].map((c) => c.exited));
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// Waits until fn() gives a truthy value, checking every 200 ms.
async function eventually(fn, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting');
    await new Promise((r) => setTimeout(r, 200));
  }
}

// The host's answer for a path, or null when nothing answers.
async function get(url) {
  try {
    const res = await fetch(url, { redirect: 'manual', signal: AbortSignal.timeout(5000) });
    return { status: res.status, headers: res.headers, body: Buffer.from(await res.arrayBuffer()) };
  } catch {
    return null;
  }
}

module.exports = { built, windowsPath, freePortRange, WinePrefix, eventually, get };
