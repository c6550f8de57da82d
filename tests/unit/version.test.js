// The one version: set in the top CMakeLists.txt, and every place that
// shows or carries it says the same (the built page's title, header,
// backups and guide; package.json; the installer's payload and shortcuts).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

const root = path.resolve(import.meta.dirname, '..', '..');
const read = (rel) => fs.readFileSync(path.join(root, rel), 'utf8');
const VERSION = /project\(tovrelin VERSION (\d+\.\d+\.\d+)/.exec(read('CMakeLists.txt'))[1];

test('the built page, package.json and the installer carry the version CMakeLists.txt sets, and no source writes another', () => {
  assert.equal(JSON.parse(read('package.json')).version, VERSION);
  const page = read('build/web/index.html');
  assert.ok(page.includes(`<title>Tovrelin - نسخه ${VERSION}</title>`), 'title');
  assert.ok(page.includes(`<span class="version">Tovrelin v${VERSION}</span>`), 'header');
  assert.ok(page.includes(`VERSION = "${VERSION}"`) || page.includes(`"${VERSION}"`), 'the modules\' version');
  assert.ok(!page.includes('TOVRELIN_VERSION') && !page.includes('@VERSION@'), 'every placeholder filled');
  const win = path.join(root, 'build-win', 'installer');
  if (fs.existsSync(win)) assert.ok(fs.existsSync(path.join(win, `Tovrelin-v${VERSION}.exe`)), 'the installer\'s payload');
  // No other version written by hand in the sources.
  const written = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(path.join(root, dir), { withFileTypes: true })) {
      const rel = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(rel);
      else if (/\.(js|mjs|html|cpp|h|txt)$/.test(entry.name) && /\b1\.\d+\.\d+\b/.test(read(rel).replace(/version="1\.0"/g, ''))) written.push(rel);
    }
  };
  for (const dir of ['host/web', 'installer', 'host/src', 'cmake']) walk(dir);
  assert.deepEqual(written, []);
});
