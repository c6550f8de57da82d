// The real installer under Wine, with the profile folders in a temporary
// folder whose name holds an apostrophe and Persian letters, the desktop
// moved into OneDrive as its folder backup does, and a stand-in
// powershell.exe on PATH (Wine has no PowerShell). The tests run in order and
// share one prefix: each starts from what the one before left.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { VERSION } = require('../web/version');
const { built, windowsPath, freePortRange, WinePrefix, eventually, get } = require('./wine');

let wine;
let port;
let profile;  // Unix path of the user's profile folder
let psDir;
let psLog;

const localExe = () => path.join(profile, 'AppData', 'Local', 'Programs', 'Tovrelin', 'Tovrelin.exe');
const roamingExe = () => path.join(profile, 'AppData', 'Roaming', 'Programs', 'Tovrelin', 'Tovrelin.exe');
const address = () => `http://127.0.0.1:${port}/`;
// Where the system keeps the desktop and the Start menu's programs: not
// where the profile variables alone would put them.
const desktopFolder = () => `${windowsPath(profile)}\\OneDrive\\Desktop`;
const programsFolder = () => `${windowsPath(profile)}\\Start Menu Moved\\Programs`;
const SHELL_FOLDERS = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders';

before(async () => {
  wine = new WinePrefix();
  await wine.boot();
  port = await freePortRange();
  profile = path.join(wine.dir, "shop'01 فروشگاه");
  fs.mkdirSync(profile);
  psDir = path.join(wine.dir, 'ps');
  fs.mkdirSync(psDir);
  fs.copyFileSync(built.fakePowershell, path.join(psDir, 'powershell.exe'));
  psLog = path.join(wine.dir, 'powershell.log');
  for (const [name, folder] of [['Desktop', desktopFolder()], ['Programs', programsFolder()]]) {
    await wine.exec('wine', ['reg', 'add', SHELL_FOLDERS, '/v', name, '/t', 'REG_EXPAND_SZ', '/d', folder, '/f']);
  }
}, { timeout: 180000 });

after(async () => {
  if (wine) await wine.close();
});

function installerEnv(overrides = {}) {
  const p = windowsPath(profile);
  return {
    LOCALAPPDATA: `${p}\\AppData\\Local`,
    APPDATA: `${p}\\AppData\\Roaming`,
    USERPROFILE: p,
    WINEPATH: windowsPath(psDir),  // Wine puts these folders in front of PATH
    TOVRELIN_FAKE_POWERSHELL_LOG: windowsPath(psLog),
    // Passed on to the installed host, which the installer starts.
    TOVRELIN_PORT: String(port),
    TOVRELIN_NO_BROWSER: '1',
    ...overrides,
  };
}

async function install(options = {}) {
  return wine.run(built.installer, [], { env: installerEnv(options.env), cwd: options.cwd });
}

// The stand-in's records since the last call, one per run of it.
function powershellCalls() {
  if (!fs.existsSync(psLog)) return [];
  const lines = fs.readFileSync(psLog, 'utf8').split('\n').filter(Boolean);
  fs.rmSync(psLog);
  return lines.map((line) => JSON.parse(line));
}

// Written here from the rules, not taken from the installer's code.
function expectedScript({ desktop, exe, folder, startMenu }) {
  const q = (s) => `'${s.replace(/['\u2018-\u201B]/g, '$&$&')}'`;
  const line = (lnk) =>
    `$s=$ws.CreateShortcut(${q(lnk)});$s.TargetPath=${q(exe)};$s.WorkingDirectory=${q(folder)};` +
    `$s.Description='Tovrelin v${VERSION}';$s.Save();`;
  return ['$ws=New-Object -ComObject WScript.Shell;', line(desktop), line(startMenu)].join('\n');
}

function scriptFor(installedExe) {
  return expectedScript({
    desktop: `${desktopFolder()}\\Tovrelin.lnk`,
    exe: windowsPath(installedExe),
    folder: windowsPath(path.dirname(installedExe)),
    startMenu: `${programsFolder()}\\Tovrelin.lnk`,
  });
}

// One host of this prefix runs, and it answers on the stable address.
async function oneHostServing() {
  return eventually(async () => {
    const hosts = wine.processes('Tovrelin.exe');
    const page = await get(address() + 'app');
    return hosts.length === 1 && page && page.status === 200 && page.headers.get('x-tovrelin-host') === '1'
      ? hosts[0]
      : null;
  });
}

test('replaces a running copy, runs the shortcut command and starts one host', { timeout: 120000 }, async () => {
  const payload = fs.readFileSync(built.payload);
  assert.ok(payload.equals(fs.readFileSync(built.host)), 'the payload is the current host build');

  // An older copy, installed and running.
  fs.mkdirSync(path.dirname(localExe()), { recursive: true });
  fs.writeFileSync(localExe(), Buffer.concat([payload, Buffer.from('older copy')]));
  const old = wine.start(localExe(), [], { env: { TOVRELIN_PORT: String(port), TOVRELIN_NO_BROWSER: '1' } });
  assert.equal(await old.firstLine, address());

  assert.equal(await install(), 0);

  // The installer writes only once no copy runs and the file can be opened
  // for writing (Wine, like Windows, refuses that for the image of a running
  // program), so the new bytes show that taskkill ended the copy first.
  assert.ok(fs.readFileSync(localExe()).equals(payload), 'installed exe is the payload, byte for byte');
  await eventually(() => old.exitCode !== null || old.signalCode !== null, 10000);  // the older copy ended

  const calls = powershellCalls();
  assert.equal(calls.length, 1);
  const script = scriptFor(localExe());
  assert.deepEqual(calls[0].args, ['-NoProfile', '-ExecutionPolicy', 'Bypass', '-Command', script]);
  assert.equal(calls[0].commandLine, `powershell -NoProfile -ExecutionPolicy Bypass -Command "${script}"`);
  assert.equal(calls[0].cwd, windowsPath(wine.dir), "the installer's current folder");
  // Standard input, output and error on the null device, which Wine opens as
  // Unix /dev/null and names so (Windows: \Device\Null). Without that the
  // child gets nameless handles under Wine.
  assert.equal(calls[0].std.length, 3);
  for (const name of calls[0].std) assert.match(name, /(\\Device\\Null|\\dev\\null)$/i);

  // The Start-menu folder the system names is made; the desktop is not.
  assert.ok(fs.statSync(path.join(profile, 'Start Menu Moved', 'Programs')).isDirectory());

  const host = await oneHostServing();
  assert.equal(host.image, windowsPath(localExe()));
  // Its current folder is its own, not the folder the installer ran from.
  assert.equal(fs.realpathSync(`/proc/${host.pid}/cwd`), fs.realpathSync(path.dirname(localExe())));
});

test('a second run leaves one executable and one host, a new one', { timeout: 120000 }, async () => {
  const first = await oneHostServing();
  assert.equal(await install(), 0);
  const second = await eventually(async () => {
    const host = await oneHostServing();
    return host.pid !== first.pid ? host : null;
  });
  assert.equal(second.image, windowsPath(localExe()));
  assert.deepEqual(fs.readdirSync(path.dirname(localExe())), ['Tovrelin.exe']);
  assert.ok(fs.readFileSync(localExe()).equals(fs.readFileSync(built.payload)));
  assert.equal(powershellCalls().length, 1);
});

test('with LOCALAPPDATA empty it installs under APPDATA', { timeout: 120000 }, async () => {
  assert.equal(await install({ env: { LOCALAPPDATA: '' } }), 0);
  assert.ok(fs.readFileSync(roamingExe()).equals(fs.readFileSync(built.payload)));
  assert.deepEqual(
    powershellCalls().map((c) => c.args[4]),
    [scriptFor(roamingExe())],
  );
  const host = await oneHostServing();
  assert.equal(host.image, windowsPath(roamingExe()));
});

test('an old copy that holds the executable a little after taskkill still gives way, on the same address', { timeout: 120000 }, async () => {
  const old = await oneHostServing();
  const before = fs.statSync(localExe());
  // As an image that stays mapped for a moment after its process was ended.
  const lingering = wine.start(built.holdFile, [windowsPath(localExe()), '2500']);
  assert.equal(await lingering.firstLine, 'held');

  assert.equal(await install(), 0);
  assert.notEqual(lingering.exitCode, null, 'the installer waited until the file was let go');
  const after = fs.statSync(localExe());
  assert.notEqual(after.ino, before.ino, 'the executable was written anew');
  assert.ok(fs.readFileSync(localExe()).equals(fs.readFileSync(built.payload)));
  assert.deepEqual(fs.readdirSync(path.dirname(localExe())), ['Tovrelin.exe'], 'nothing left beside it');
  assert.equal(powershellCalls().length, 1);
  const host = await oneHostServing();  // on the same address
  assert.notEqual(host.pid, old.pid);
});

test('an executable that stays locked is kept and started again: no shortcuts, the same address', { timeout: 120000 }, async () => {
  const old = await oneHostServing();
  const before = fs.statSync(localExe());
  const holder = wine.start(built.holdFile, [windowsPath(localExe())]);
  assert.equal(await holder.firstLine, 'held');
  try {
    assert.equal(await install(), 0);
    const after = fs.statSync(localExe());
    assert.equal(after.ino, before.ino, 'the old executable is kept');
    assert.equal(after.mtimeMs, before.mtimeMs);
    assert.deepEqual(fs.readdirSync(path.dirname(localExe())), ['Tovrelin.exe']);
    assert.deepEqual(powershellCalls(), []);
    // taskkill ended the running copy; the kept one runs in its place.
    const host = await oneHostServing();
    assert.notEqual(host.pid, old.pid);
    assert.equal(host.image, windowsPath(localExe()));
  } finally {
    holder.stdin.end();
    await holder.exited;
  }
});

test('a powershell.exe in the current folder runs only when it is the one on PATH', { timeout: 120000 }, async () => {
  const planted = path.join(wine.dir, 'downloads');
  fs.mkdirSync(planted);
  fs.copyFileSync(built.fakePowershell, path.join(planted, 'powershell.exe'));

  assert.equal(await install({ cwd: planted }), 0);
  assert.deepEqual(powershellCalls(), [], 'neither copy ran');
  await oneHostServing();  // the run went on after the skipped step

  assert.equal(await install({ cwd: psDir }), 0);
  assert.deepEqual(
    powershellCalls().map((c) => c.cwd),
    [windowsPath(psDir)],
  );
  await oneHostServing();
});

test('a PowerShell that never ends is stopped after its time limit, and the host starts', { timeout: 120000 }, async () => {
  const old = await oneHostServing();
  const run = wine.start(built.installer, [], { env: installerEnv({ TOVRELIN_FAKE_POWERSHELL_HANG: '1' }) });
  run.stdout.resume();
  const hung = await eventually(() => {
    const found = wine.processes('powershell');
    return found.length === 1 ? found[0] : null;
  });
  // Its console has no window: Wine serves a console started with
  // CREATE_NO_WINDOW from a console host of its own with --headless (one
  // started without gets a window, or none at all without a display).
  const consoles = wine.processes('conhost.exe');
  assert.ok(consoles.length >= 1, 'the console program has a console');
  for (const c of consoles) assert.ok(c.args.includes('--headless'), c.args.join(' '));

  assert.equal(await run.exited, 0);
  assert.deepEqual(wine.processes('powershell'), [], 'the stand-in was ended');
  assert.equal(powershellCalls().length, 1);
  const host = await oneHostServing();
  assert.notEqual(host.pid, old.pid);
  assert.ok(hung.pid);
});
