import test from 'node:test';
import assert from 'node:assert/strict';
import { VERSION } from '../../host/web/scripts/core/app/version.js';
import { parseBackup, backupRestoredProducts, backupText, BACKUP_BAD_FILE } from '../../host/web/scripts/core/safety/backup-file.js';

test('restored ids: numbers kept, missing or zero ones take the file position, repeats go past the largest', () => {
  const restored = backupRestoredProducts([
    { id: '5', name: 'a' }, { name: 'b' }, { id: 0, name: 'c' }, { id: 5, name: 'd' }, { id: 'x', name: 'e' },
    { id: 9, _placeholder: true },
  ]);
  assert.deepEqual(restored.map((p) => [p.id, p.name]), [[5, 'a'], [2, 'b'], [3, 'c'], [6, 'd'], [5 + 2, 'e']]);
});

test('a backup file reads back as its entries and categories; other shapes are refused', () => {
  const text = backupText({ products: [{ id: 1, name: 'x' }], categories: ['c'], createdAt: '2026-01-02T03:04:05.000Z' });
  assert.deepEqual(JSON.parse(text), {
    app: 'tovrelin', version: VERSION, createdAt: '2026-01-02T03:04:05.000Z', categories: ['c'], products: [{ id: 1, name: 'x' }],
  });
  assert.deepEqual(parseBackup(text), { entries: [{ id: 1, name: 'x' }], categories: ['c'] });
  assert.deepEqual(parseBackup('[{"id":2}]'), { entries: [{ id: 2 }], categories: null });
  for (const bad of ['{}', '{"products":{}}', 'null', '5']) assert.throws(() => parseBackup(bad), { message: BACKUP_BAD_FILE }, bad);
});
