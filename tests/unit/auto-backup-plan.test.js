import test from 'node:test';
import assert from 'node:assert/strict';
import {
  dailyBackupName, beforeBackupName, autoBackupNameInfo, autoBackupNamesToRemove, solarParts,
} from '../../host/web/scripts/core/safety/auto-backup-plan.js';
import {
  completeBackupText, completeBackupHead, parseCompleteBackup, parseBackup,
} from '../../host/web/scripts/core/safety/backup-file.js';
import { otherAddressText } from '../../host/web/scripts/core/app/home-address.js';

test('file names by Solar Hijri day, read back; other names are not ours', () => {
  const at = new Date(2024, 7, 2, 15, 30, 12, 45); // 12 Mordad 1403, local time
  assert.deepEqual(solarParts(at), { year: '1403', month: '05', day: '12', hour: '15', minute: '30', second: '12' });
  assert.equal(solarParts(new Date(2024, 2, 20, 12)).month, '01', 'Nowruz 1403 starts the year');
  assert.equal(dailyBackupName(at), 'Tovrelin-Auto-1403-05-12.json');
  assert.equal(beforeBackupName(at, 'group-price'), 'Tovrelin-Auto-1403-05-12-153012045-group-price.json');
  assert.deepEqual(autoBackupNameInfo(beforeBackupName(at, 'import')), { kind: 'before', order: '14030512153012045', reason: 'import' });
  assert.deepEqual(autoBackupNameInfo(dailyBackupName(at)), { kind: 'daily', order: '14030512', reason: null });
  for (const other of ['Tovrelin-Backup-2024-08-02.json', 'Tovrelin-Auto-1403-05-12.json.crswap', 'notes.txt', 'Tovrelin-Auto-1403-5-12.json']) {
    assert.equal(autoBackupNameInfo(other), null, other);
  }
});

test('the bounds keep the newest 30 daily and 10 pre-operation files, across years, and nothing else goes', () => {
  const days = [];
  for (let i = 0; i < 35; i++) days.push(new Date(2024, 2, 20 - 5 + i, 10)); // over Nowruz 1403
  const daily = days.map(dailyBackupName);
  const before = days.slice(0, 12).map((d, i) => beforeBackupName(d, i % 2 ? 'restore' : 'import'));
  const names = [...daily, ...before, 'mine.json'].reverse();
  const removed = autoBackupNamesToRemove(names);
  assert.deepEqual(removed.filter((n) => daily.includes(n)).sort(), daily.slice(0, 5).sort());
  assert.deepEqual(removed.filter((n) => before.includes(n)).sort(), before.slice(0, 2).sort());
  assert.equal(removed.length, 7);
  assert.ok(daily[4].includes('-1402-12-'), daily[4]);
});

test('a complete backup: today\'s backup keys first, settings and ad text after; its head says what it holds', () => {
  const products = [{ id: 1, name: 'a', category: 'c' }, { id: 2, name: 'b' }];
  const text = completeBackupText({
    products, categories: ['c'], createdAt: '2026-01-02T03:04:05.000Z', reason: 'import',
    settings: { storeName: 'فروشگاه' }, adText: 'تبلیغ',
  });
  assert.deepEqual(Object.keys(JSON.parse(text)),
    ['app', 'version', 'createdAt', 'reason', 'productCount', 'categories', 'products', 'settings', 'adText']);
  assert.deepEqual(completeBackupHead(text.slice(0, 200)), { createdAt: '2026-01-02T03:04:05.000Z', productCount: 2, reason: 'import' });
  assert.deepEqual(parseBackup(text), { entries: products, categories: ['c'] }, 'a plain restore reads it');
  assert.deepEqual(parseCompleteBackup(text).settings, { storeName: 'فروشگاه' });
  assert.equal(parseCompleteBackup(text).adText, 'تبلیغ');
  const plain = parseCompleteBackup(JSON.stringify({ products, settings: [1], adText: 5 }));
  assert.deepEqual([plain.settings, plain.adText], [null, null]);
  // A category named like a head key does not fool the head.
  const tricky = completeBackupText({ products: [], categories: ['"reason": "x"'], createdAt: 'now', settings: {}, adText: '' });
  assert.equal(completeBackupHead(tricky).reason, null);
});

test('the empty-store notice speaks of the usual address only on another port', () => {
  assert.equal(otherAddressText('http:', '28461'), null);
  assert.equal(otherAddressText('file:', ''), null);
  const text = otherAddressText('http:', '28462');
  assert.ok(text.includes('127.0.0.1:28462') && text.includes('127.0.0.1:28461'), text);
});
