// The page's modules: imports run one way (views -> logic -> state and
// storage), with no cycles, and the logic modules load in node, away from
// any browser.

import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const SCRIPTS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../host/web/scripts');

// Modules that touch neither the DOM nor browser storage.
const LOGIC = new Set([
  'format.js', 'product.js', 'money.js', 'price-field.js', 'zip.js', 'workbook-write.js', 'catalog-markup.js', 'backup-file.js',
  'text-fold.js', 'persian-digits.js', 'amount-text.js', 'link-text.js', 'xml-scan.js', 'zip-parts.js', 'sheet-cell.js',
  'sheet-bounds.js', 'sheet-grid.js', 'sheet-xlsx.js', 'sheet-ods.js', 'sheet-csv.js', 'sheet-file.js', 'import-columns.js',
  'import-plan.js', 'template-workbook.js', 'error-text.js',
  'bulk-price.js', 'price-history.js', 'group-change.js', 'import-changes.js',
  'output-scope-text.js', 'price-mode-text.js', 'file-size-text.js', 'package-compression.js', 'package-backup-pieces.js',
  'picture-field.js', 'text-order.js', 'record-blocks.js',
  'restore-check.js', 'text-hash.js', 'safety-reasons.js', 'auto-backup-plan.js', 'home-address.js',
]);
// State and storage: below the logic, above nothing but each other.
const STATE = new Set([
  'store.js', 'settings.js', 'idb.js', 'storage.js', 'selection.js', 'write-guard.js', 'pictures.js', 'whole-data.js',
  'safety-copy-store.js', 'backup-folder.js', 'description-rescue.js',
]);

async function importGraph() {
  const { metafile } = await build({
    entryPoints: [path.join(SCRIPTS, 'main.js')], bundle: true, write: false, metafile: true, logLevel: 'silent',
  });
  const graph = new Map();
  for (const [file, { imports }] of Object.entries(metafile.inputs)) {
    if (file.includes('node_modules')) continue;
    graph.set(path.basename(file), imports.map((i) => i.path).filter((p) => !p.includes('node_modules')).map((p) => path.basename(p)));
  }
  return graph;
}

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
  assert.ok(graph.size > 10, 'the whole page was walked');
});

test('logic imports only logic; state and storage import no view', async () => {
  const graph = await importGraph();
  const wrong = [];
  for (const [name, imports] of graph) {
    for (const target of imports) {
      if (LOGIC.has(name) && !LOGIC.has(target)) wrong.push(`${name} -> ${target}`);
      if (STATE.has(name) && !LOGIC.has(target) && !STATE.has(target)) wrong.push(`${name} -> ${target}`);
    }
  }
  assert.deepEqual(wrong, []);
  for (const name of LOGIC) assert.ok(graph.has(name), `${name} is part of the page`);
});

test('every logic module loads in node', async () => {
  for (const name of [...LOGIC, ...STATE]) await import(path.join(SCRIPTS, name));
});
