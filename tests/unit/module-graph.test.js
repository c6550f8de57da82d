// The page's modules sit in three layers, one folder each: core/ (pure
// logic), data/ (state and storage) and ui/ (what the user sees), with
// main.js above them. Imports run ui -> data -> core and never back up; no
// module takes part in a cycle; core/ touches neither the DOM nor browser
// storage and keeps no state of its own; only data/ touches browser storage.
// A module is judged by the folder it sits in, so a new file is checked too.

import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const SCRIPTS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../host/web/scripts');
const LAYERS = ['core', 'data', 'ui'];
// What each layer may import, besides itself.
const MAY_IMPORT = { core: ['core'], data: ['data', 'core'], ui: ['ui', 'data', 'core'], main: LAYERS };
const DOM = ['document', 'window', 'navigator', 'self', 'HTMLElement', 'Element', 'Node', 'MutationObserver',
  'IntersectionObserver', 'requestAnimationFrame', 'requestIdleCallback', 'alert', 'confirm', 'Worker', 'BroadcastChannel'];
const STORAGE = ['localStorage', 'sessionStorage', 'indexedDB', 'IDBKeyRange', 'caches'];

function layerOf(file) {
  const first = file.split('/')[0];
  return LAYERS.includes(first) ? first : file === 'main.js' ? 'main' : 'outside';
}

function allModules(dir = SCRIPTS) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return allModules(full);
    return entry.name.endsWith('.js') ? [path.relative(SCRIPTS, full)] : [];
  });
}

// Every page module (path under scripts/) -> the page modules it imports.
async function importGraph(entryPoints = [path.join(SCRIPTS, 'main.js')]) {
  const { metafile } = await build({ entryPoints, bundle: true, write: false, metafile: true, logLevel: 'silent', outdir: 'x', loader: { '.woff2': 'binary' } });
  const underScripts = (p) => path.relative(SCRIPTS, path.resolve(p));
  const graph = new Map();
  for (const [file, { imports }] of Object.entries(metafile.inputs)) {
    if (file.includes('node_modules')) continue;
    graph.set(underScripts(file), imports.map((i) => i.path).filter((p) => !p.includes('node_modules')).map(underScripts));
  }
  return graph;
}

// Layer breaches of a graph: "from -> to" for each import that runs upward
// or out of the layers.
function breaches(graph) {
  const wrong = [];
  for (const [name, imports] of graph) {
    for (const target of imports) {
      if (!(MAY_IMPORT[layerOf(name)] || []).includes(layerOf(target))) wrong.push(`${name} -> ${target}`);
    }
  }
  return wrong;
}

// The browser globals a module's code refers to (not words in its strings
// or comments): esbuild's define swaps only real references to a global.
async function globalsUsed(file, names) {
  const define = Object.fromEntries(names.map((n) => [n, `__GLOBAL_${n}__`]));
  const { outputFiles } = await build({
    entryPoints: [path.join(SCRIPTS, file)], bundle: false, write: false, define, logLevel: 'silent', format: 'esm',
  });
  const code = outputFiles[0].text;
  return names.filter((n) => code.includes(`__GLOBAL_${n}__`));
}

test('every module sits in a layer, and the whole page is walked from main.js', async () => {
  const graph = await importGraph();
  const outside = allModules().filter((f) => layerOf(f) === 'outside');
  assert.deepEqual(outside, [], 'modules outside core/, data/ and ui/');
  const unreached = allModules().filter((f) => !graph.has(f));
  assert.deepEqual(unreached, [], 'modules the page never imports');
});

test('no module takes part in an import cycle', async () => {
  const graph = await importGraph();
  const cycles = [];
  const done = new Set();
  const visit = (name, trail) => {
    if (trail.includes(name)) {
      cycles.push(trail.slice(trail.indexOf(name)).concat(name).join(' -> '));
      return;
    }
    if (done.has(name)) return;
    for (const next of graph.get(name) || []) visit(next, trail.concat(name));
    done.add(name);
  };
  for (const name of graph.keys()) visit(name, []);
  assert.deepEqual(cycles, []);
  assert.ok(graph.size > 50, 'the whole page was walked');
});

test('imports run ui -> data -> core, never back up', async () => {
  assert.deepEqual(breaches(await importGraph()), []);
});

test('the layer check itself catches an upward import', async () => {
  // A core module that reaches into data/, and a data module into ui/.
  const graph = new Map([
    ['core/text/a.js', ['data/store.js']],
    ['data/b.js', ['ui/list/list.js']],
    ['ui/c.js', ['core/text/format.js', 'data/store.js']],
  ]);
  assert.deepEqual(breaches(graph), ['core/text/a.js -> data/store.js', 'data/b.js -> ui/list/list.js']);
  assert.deepEqual(await globalsUsed('core/outputs/catalog-markup.js', ['document', 'localStorage']), [],
    'words inside strings are no use of a global');
  assert.deepEqual(await globalsUsed('data/storage.js', ['IDBKeyRange', 'document']), ['IDBKeyRange']);
});

test('core/ touches neither the DOM nor browser storage and keeps no state', async () => {
  const wrong = [];
  for (const file of allModules().filter((f) => layerOf(f) === 'core')) {
    for (const name of await globalsUsed(file, [...DOM, ...STORAGE])) wrong.push(`${file} uses ${name}`);
    const source = fs.readFileSync(path.join(SCRIPTS, file), 'utf8');
    for (const line of source.split('\n')) {
      if (/^(export\s+)?(let|var)\s/.test(line)) wrong.push(`${file} keeps state: ${line.trim()}`);
    }
  }
  assert.deepEqual(wrong, []);
});

test('only data/ touches browser storage', async () => {
  const wrong = [];
  for (const file of allModules().filter((f) => layerOf(f) === 'ui' || f === 'main.js')) {
    for (const name of await globalsUsed(file, STORAGE)) wrong.push(`${file} uses ${name}`);
  }
  assert.deepEqual(wrong, []);
});

test('every core module loads in node, away from any browser', async () => {
  for (const file of allModules().filter((f) => layerOf(f) === 'core')) await import(path.join(SCRIPTS, file));
});

test('only main.js listens to the data\'s changes: views hear them through their update(change)', async () => {
  const graph = await importGraph();
  const listeners = [];
  for (const file of allModules()) {
    const source = fs.readFileSync(path.join(SCRIPTS, file), 'utf8');
    if (/\bonDataChange\s*\(/.test(source.replace(/export function onDataChange/, ''))) listeners.push(file);
  }
  assert.deepEqual(listeners, ['main.js']);
  assert.ok(graph.has('data/changes.js'));
});

// A function's length, read off the code's indentation (the page's code is
// formatted so that a function's closing brace stands at its own indent).
function longFunctions(source, limit = 80) {
  const lines = source.split('\n');
  const found = [];
  const opening = /^(\s*)(?:export\s+)?(?:async\s+)?function\*?\s*([\w$]*)\s*\(|^(\s*)(?:export\s+)?(?:const|let)\s+([\w$]+)\s*=\s*(?:async\s+)?(?:function\b|\([^)]*\)\s*=>|[\w$]+\s*=>)/;
  lines.forEach((line, i) => {
    const m = opening.exec(line);
    if (!m || !/\{\s*$/.test(line)) return;
    const indent = (m[1] ?? m[3]).length;
    for (let j = i + 1; j < lines.length; j++) {
      const text = lines[j];
      if (text.trim() === '') continue;
      const at = text.length - text.trimStart().length;
      if (at < indent) return;
      if (at === indent && /^[}\])]/.test(text.trim())) {
        if (j - i + 1 > limit) found.push(`${m[2] || m[4]} (${j - i + 1} lines)`);
        return;
      }
    }
  });
  return found;
}

test('no function of the page is longer than 80 lines', () => {
  const sample = ['function short() {', '  return 1;', '}', 'function long() {', ...Array(85).fill('  x();'), '}'].join('\n');
  assert.deepEqual(longFunctions(sample), ['long (87 lines)'], 'the check itself finds a long function');
  const wrong = [];
  for (const file of allModules()) {
    for (const f of longFunctions(fs.readFileSync(path.join(SCRIPTS, file), 'utf8'))) wrong.push(`${file}: ${f}`);
  }
  assert.deepEqual(wrong, []);
});
