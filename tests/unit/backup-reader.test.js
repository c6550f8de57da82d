import test from 'node:test';
import assert from 'node:assert/strict';
import { backupReader, BackupPartTooLarge, BACKUP_RECORD_LIMIT } from '../../host/web/scripts/core/safety/backup-reader.js';
import { backupPieces } from '../../host/web/scripts/core/safety/backup-pieces.js';
import {
  backupText, backupMembers, completeBackupText, completeBackupMembers, packageBackupText, completeBackupParts, parseCompleteBackup,
} from '../../host/web/scripts/core/safety/backup-file.js';
import { packageBackupPieces } from '../../host/web/scripts/core/outputs/package-backup-pieces.js';

// The file's text given to the reader in pieces of `size` characters.
function read(text, size = text.length || 1) {
  const reader = backupReader();
  for (let at = 0; at < text.length; at += size) reader.push(text.slice(at, at + size));
  return reader.end();
}

// What a restore reads of JSON.parse's value: the value itself unless it is
// an object, else the keys read.
function keptOf(value) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return value;
  const kept = {};
  for (const key of ['products', 'categories', 'settings', 'adText']) if (Object.hasOwn(value, key)) kept[key] = value[key];
  return kept;
}

function outcome(run) {
  try {
    return { value: run() };
  } catch (e) {
    return { error: e.name };
  }
}

const plain = (value) => (value === null || typeof value !== 'object' ? value : JSON.parse(JSON.stringify(value)));

const TEXTS = [
  '[]', '{}', ' \r\n\t[ ] ', '{"products":[]}', '[{"id":1},2,"x",null,true,-1.5e3,[1,[2,{}]]]',
  '{"app":"tovrelin","products":[{"a":"\\"","b":"\\\\","c":"\\\\\\"}{]["}],"categories":["x"],"settings":{"s":[1]},"adText":"\\u0041"}',
  '{"products":{"not":"a list"}}', '{"products":[1],"products":[2,3]}', '{"products":[1],"products":5}',
  '{"__proto__":{"products":[1]},"x":[[[]]]}', '5', '"text"', 'null', '"a\\u00e9\u200c"',
  // Not JSON: each must fail as JSON.parse fails on the whole.
  '', ' ', '{', '[', '[1,]', '[,1]', '[1 2]', '{"a":1,}', '{"a" 1}', '{"a":}', '{a:1}', '{"products":[1]}x', '[1]]',
  '{"products":[{"a":1]]}', '[{"a":"x}]', 'nul', '01', '[1,2', '{"products":[{"a":"\\q"}]}', '["\u0001"]', '{"a":1}}', '{"a":1 "b":2}',
];

test('read in pieces of any size, a file gives what JSON.parse of the whole gives, and fails where it fails', () => {
  for (const text of TEXTS) {
    const expected = outcome(() => keptOf(JSON.parse(text)));
    for (let size = 1; size <= Math.max(1, text.length); size++) {
      const got = outcome(() => plain(read(text, size)));
      assert.deepEqual(got, expected, `${JSON.stringify(text)} in pieces of ${size}`);
    }
  }
});

// Small random JSON values, and random damage to their texts.
function randomValue(next, depth = 0) {
  const kind = next() % (depth > 3 ? 4 : 6);
  if (kind === 0) return next() % 2 ? null : next() % 2 === 0;
  if (kind === 1) return (next() % 20001 - 10000) / 8;
  if (kind === 2 || kind === 3) return ['', 'a', '"', '\\', '\\"', 'ک\u200cی', '}{][,:', '\n\t', 'x'.repeat(next() % 30)][next() % 9];
  const n = next() % 4;
  if (kind === 4) return Array.from({ length: n }, () => randomValue(next, depth + 1));
  const o = {};
  for (let i = 0; i < n; i++) o[['products', 'categories', 'settings', 'adText', 'x', 'a"b'][next() % 6]] = randomValue(next, depth + 1);
  return o;
}

test('random values and random damage: the reader agrees with JSON.parse', () => {
  let seed = 7;
  const next = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed >> 8;
  };
  for (let i = 0; i < 600; i++) {
    const value = randomValue(next);
    let text = JSON.stringify(value, null, i % 2 ? 2 : 0);
    if (i % 3) {
      const at = next() % (text.length + 1);
      text = text.slice(0, at) + ['', '"', ',', '}', ']', '\\', ' ', '{'][next() % 8] + text.slice(at + (next() % 2));
    }
    const expected = outcome(() => keptOf(JSON.parse(text)));
    for (const size of [1, 3, 17, text.length || 1]) {
      assert.deepEqual(outcome(() => plain(read(text, size))), expected, `${JSON.stringify(text)} in pieces of ${size}`);
    }
  }
});

test('a record past its bound is refused by its position, before it is parsed', () => {
  const big = `{"id":2,"imageData":"${'A'.repeat(BACKUP_RECORD_LIMIT)}"}`;
  const text = `{"products":[{"id":1},\n${big}]}`;
  assert.throws(() => read(text, 8 << 20), (e) => e instanceof BackupPartTooLarge && /کالای شماره 2 /.test(e.message));
  // Within the bound it reads.
  const within = `{"products":[{"id":1,"imageData":"${'A'.repeat(BACKUP_RECORD_LIMIT - 40)}"}]}`;
  assert.equal(read(within, 8 << 20).products[0].imageData.length, BACKUP_RECORD_LIMIT - 40);
});

test("the backups' pieces join to the very text JSON.stringify writes, for the three kinds of backup", () => {
  const long = 'data:image/jpeg;base64,' + '/9j+'.repeat(400);
  const product = (id, fields = {}) => ({ id, name: `کالا\n${id}`, description: 'سطر "یک"\r\n\\', price: 1200, imageData: long, extra: { a: [1, {}] }, gone: undefined, ...fields });
  const lists = [[], [product(1)], [product(1), product(2, { imageData: long + '"' }), product(3, { imageData: '' }), product(4, { imageData: 5 })]];
  for (const products of lists) {
    const shop = { products, categories: ['برق', '"x"'], createdAt: '2026-01-02T03:04:05.000Z', settings: { storeName: 'نور', logoData: long }, adText: ' تبلیغ\n' };
    const data = backupMembers(shop);
    assert.equal([...backupPieces(data.head, products, data.tail)].join(''), backupText(shop));
    for (const reason of ['import', undefined]) {
      const complete = completeBackupMembers({ ...shop, reason });
      const text = [...backupPieces(complete.head, products, complete.tail)].join('');
      assert.equal(text, completeBackupText({ ...shop, reason }));
      assert.deepEqual(plain(completeBackupParts(read(text, 101))), plain(parseCompleteBackup(text)));
    }
    assert.equal([...packageBackupPieces(shop)].join(''), packageBackupText(shop));
    const noShop = backupMembers({ ...shop, settings: undefined, adText: undefined });
    assert.equal([...backupPieces(noShop.head, products, noShop.tail)].join(''), backupText({ ...shop, settings: undefined, adText: undefined }));
  }
});
