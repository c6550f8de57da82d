import { test } from 'node:test';
import assert from 'node:assert/strict';
import { planMerge } from '../../host/web/scripts/core/sync/merge.js';
import { outgoingEntry } from '../../host/web/scripts/core/sync/outgoing.js';
import { entryLine, entryBytes, readEntries } from '../../host/web/scripts/core/sync/checked-lines.js';
import { sortListing } from '../../host/web/scripts/core/sync/folder-names.js';
import { nextStamp, seenStamp, START_CLOCK } from '../../host/web/scripts/core/history/hlc.js';
import { EXISTS } from '../../host/web/scripts/core/history/change-set.js';

const T0 = Date.UTC(2027, 0, 5, 8, 0, 0);
const DAY = 24 * 3600 * 1000;

// A PC as the merge sees it: its products by key, its shop values, the
// field states and the entries it wrote; its clock `skew` ms off.
function makePc(id, skew = 0) {
  return { id, skew, now: T0, clock: START_CLOCK, products: new Map(), shop: new Map(), categories: new Set(),
    states: new Map(), applied: {}, written: [], clashes: new Map() };
}

function tick(pc, ms = 1000) {
  pc.now += ms;
}

function local(pc) {
  return {
    state: (key, field) => pc.states.get(key + '\u0000' + field),
    value: (key, field) => (key.startsWith('$') ? (pc.shop.get(key) || {})[field] : (pc.products.get(key) || {})[field]),
    exists: (key) => pc.products.has(key),
  };
}

function setField(pc, key, field, value) {
  if (key.startsWith('$')) {
    pc.shop.set(key, { ...(pc.shop.get(key) || {}), [field]: value });
    return;
  }
  if (field === EXISTS) {
    if (value === true && !pc.products.has(key)) pc.products.set(key, {});
    if (value === false) pc.products.delete(key);
  } else if (pc.products.has(key)) pc.products.get(key)[field] = value;
}

// A change made on the PC: applied there, written as its entry.
function change(pc, changes) {
  const { state, stamp } = nextStamp(pc.clock, pc.now + pc.skew, pc.id);
  pc.clock = state;
  for (const c of changes) {
    if (c.key === '$categories') {
      pc.categories = new Set(c.to);
      continue;
    }
    c.from = c.field === EXISTS ? pc.products.has(c.key) : local(pc).value(c.key, c.field) ?? null;
    setField(pc, c.key, c.field, c.to);
  }
  const set = { at: stamp, device: { id: pc.id, name: 'PC ' + pc.id }, op: 'edit', changes };
  const { entry, states } = outgoingEntry(set, { state: local(pc).state });
  for (const [key, field, s] of states) pc.states.set(key + '\u0000' + field, s);
  if (entry) pc.written.push(entry);
  return entry;
}

function add(pc, key, fields) {
  return change(pc, [{ key, field: EXISTS, to: true }, ...Object.entries(fields).map(([field, to]) => ({ key, field, to }))]);
}

function remove(pc, key) {
  const held = pc.products.get(key);
  return change(pc, [{ key, field: EXISTS, to: false }, ...Object.keys(held).map((field) => ({ key, field, to: null }))]);
}

function receive(pc, entries) {
  const plan = planMerge(entries, { local: local(pc), applied: pc.applied, myId: pc.id, nowMs: pc.now + pc.skew });
  for (const [key, p] of plan.products) {
    if ('exists' in p) setField(pc, key, EXISTS, p.exists);
    for (const [field, value] of Object.entries(p.fields)) setField(pc, key, field, value);
  }
  for (const [key, fields] of plan.shop) for (const [field, value] of Object.entries(fields)) setField(pc, key, field, value);
  for (const n of plan.categories.remove) pc.categories.delete(n);
  for (const n of plan.categories.add) pc.categories.add(n);
  for (const [id, [, , s]] of plan.states) pc.states.set(id, s);
  for (const c of plan.clashes) pc.clashes.set(c.id, c);
  for (const at of Object.values(plan.applied)) pc.clock = seenStamp(pc.clock, at, pc.now + pc.skew);
  pc.applied = plan.applied;
  return plan;
}

// Both PCs read each other's whole files.
function exchange(a, b) {
  const fromA = a.written.slice();
  const fromB = b.written.slice();
  return [receive(b, fromA), receive(a, fromB)];
}

function snapshot(pc) {
  return {
    products: Object.fromEntries([...pc.products].map(([k, v]) => [k, { ...v }]).sort()),
    shop: Object.fromEntries([...pc.shop].sort()),
    categories: [...pc.categories].sort(),
  };
}

function clashList(pc) {
  return [...pc.clashes.values()].map((c) => ({ id: c.id, field: c.field, kept: c.sides[1].value, other: c.sides[0].value,
    removed: c.sides.map((s) => s.removed) })).sort((x, y) => (x.id < y.id ? -1 : 1));
}

function twoPcsWithOneProduct() {
  const a = makePc('aaaa');
  const b = makePc('bbbb');
  add(a, 'k1', { name: 'لامپ', price: 100, category: 'برق' });
  change(a, [{ key: '$categories', field: 'categories', from: [], to: ['برق'] }]);
  tick(a);
  tick(b, 2000);
  exchange(a, b);
  return { a, b };
}

const cases = [
  {
    name: 'same field changed on both without sight: one clash, the later kept on both',
    run: ({ a, b }) => {
      change(a, [{ key: 'k1', field: 'price', to: 150 }]);
      tick(b, 500);
      change(b, [{ key: 'k1', field: 'price', to: 200 }]);
      exchange(a, b);
    },
    check: ({ a }) => {
      assert.equal(a.products.get('k1').price, 200);
      assert.deepEqual(clashList(a).map((c) => [c.field, c.kept, c.other]), [['price', 200, 150]]);
    },
  },
  {
    name: 'different fields of one product: both changes stay, no clash',
    run: ({ a, b }) => {
      change(a, [{ key: 'k1', field: 'price', to: 150 }]);
      change(b, [{ key: 'k1', field: 'name', to: 'لامپ LED' }]);
      exchange(a, b);
    },
    check: ({ a }) => {
      assert.deepEqual([a.products.get('k1').price, a.products.get('k1').name], [150, 'لامپ LED']);
      assert.equal(a.clashes.size, 0);
    },
  },
  {
    name: 'a change made after seeing the other is no clash',
    run: ({ a, b }) => {
      change(a, [{ key: 'k1', field: 'price', to: 150 }]);
      exchange(a, b);
      tick(b);
      change(b, [{ key: 'k1', field: 'price', to: 175 }]);
      exchange(a, b);
    },
    check: ({ a }) => {
      assert.equal(a.products.get('k1').price, 175);
      assert.equal(a.clashes.size, 0);
    },
  },
  {
    name: 'two products added at once: both on both PCs',
    run: ({ a, b }) => {
      add(a, 'ka', { name: 'کابل' });
      add(b, 'kb', { name: 'کلید' });
      exchange(a, b);
    },
    check: ({ a }) => {
      assert.deepEqual([...a.products.keys()].sort(), ['k1', 'ka', 'kb']);
      assert.equal(a.clashes.size, 0);
    },
  },
  {
    name: 'removed on one, edited on the other: gone on both, a clash marked removed on both',
    run: ({ a, b }) => {
      remove(a, 'k1');
      change(b, [{ key: 'k1', field: 'price', to: 300 }]);
      exchange(a, b);
    },
    check: ({ a, b }) => {
      assert.equal(a.products.has('k1'), false);
      assert.equal(b.products.has('k1'), false);
      const clashes = clashList(a);
      assert.equal(clashes.length, 1);
      assert.equal(clashes[0].field, 'price');
      assert.ok(clashes[0].removed.includes(true));
    },
  },
  {
    name: 'a category renamed on one while another is added on the other: both kept, products follow',
    run: ({ a, b }) => {
      change(a, [{ key: 'k1', field: 'category', to: 'روشنایی' },
        { key: '$categories', field: 'categories', from: ['برق'], to: ['روشنایی'] }]);
      change(b, [{ key: '$categories', field: 'categories', from: ['برق'], to: ['برق', 'ابزار'] }]);
      exchange(a, b);
    },
    check: ({ a }) => {
      assert.deepEqual(snapshot(a).categories, ['ابزار', 'روشنایی'].sort());
      assert.equal(a.products.get('k1').category, 'روشنایی');
    },
  },
  {
    name: 'settings and ad text follow the same rules',
    run: ({ a, b }) => {
      change(a, [{ key: '$settings', field: 'storeName', to: 'فروشگاه الف' }, { key: '$adText', field: 'adText', to: 'حراج' }]);
      tick(b);
      change(b, [{ key: '$settings', field: 'storeName', to: 'فروشگاه ب' }, { key: '$settings', field: 'phone', to: '021' }]);
      exchange(a, b);
    },
    check: ({ a }) => {
      assert.deepEqual(a.shop.get('$settings'), { storeName: 'فروشگاه ب', phone: '021' });
      assert.equal(a.shop.get('$adText').adText, 'حراج');
      assert.deepEqual(clashList(a).map((c) => c.field), ['storeName']);
    },
  },
  {
    name: 'a PC three days ahead wins its own change only until the other changes it after seeing it',
    pcs: () => [makePc('aaaa', 3 * DAY), makePc('bbbb')],
    run: ({ a, b }) => {
      change(a, [{ key: 'k1', field: 'price', to: 999 }]);
      exchange(a, b);
      tick(b);
      change(b, [{ key: 'k1', field: 'price', to: 120 }]);
      exchange(a, b);
      tick(a);
      tick(b);
      change(b, [{ key: 'k1', field: 'name', to: 'لامپ ۱۰ وات' }]);
      exchange(a, b);
    },
    check: ({ a }, plans) => {
      assert.equal(a.products.get('k1').price, 120);
      assert.equal(a.products.get('k1').name, 'لامپ ۱۰ وات');
      assert.equal(a.clashes.size, 0);
    },
  },
  {
    name: 'a duplicated file and an entry read twice in one batch are applied once',
    run: ({ a, b }) => {
      change(a, [{ key: 'k1', field: 'price', to: 150 }]);
      const entries = a.written.slice();
      receive(b, entries.concat(entries));
      receive(b, entries);
    },
    check: ({ b }) => {
      assert.equal(b.products.get('k1').price, 150);
      assert.equal(b.clashes.size, 0);
    },
  },
  {
    name: 'an entry of a later version is refused, not applied, and what follows it waits',
    run: ({ a, b }) => {
      const later = { ...change(a, [{ key: 'k1', field: 'price', to: 150 }]), v: 2 };
      const next = change(a, [{ key: 'k1', field: 'name', to: 'لامپ ۲' }]);
      const plan = receive(b, [later, next]);
      assert.deepEqual(plan.refused.map((r) => r.problem), ['later-version']);
      assert.equal(plan.count, 0);
    },
    differ: true,
    check: ({ b }) => assert.deepEqual([b.products.get('k1').price, b.products.get('k1').name], [100, 'لامپ']),
  },
];

for (const c of cases) {
  test('merge: ' + c.name, () => {
    let pcs;
    if (c.pcs) {
      const [a, b] = c.pcs();
      add(a, 'k1', { name: 'لامپ', price: 100, category: 'برق' });
      change(a, [{ key: '$categories', field: 'categories', from: [], to: ['برق'] }]);
      tick(a);
      tick(b, 2000);
      exchange(a, b);
      pcs = { a, b };
    } else pcs = twoPcsWithOneProduct();
    c.run(pcs);
    // Whatever was done, both PCs end equal and list the same clashes.
    if (!c.differ) {
      assert.deepEqual(snapshot(pcs.a), snapshot(pcs.b));
      assert.deepEqual(clashList(pcs.a), clashList(pcs.b));
    }
    c.check(pcs);
  });
}

test('merge: three PCs, random changes delivered late and out of order, end equal with every typed value kept or listed', () => {
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  for (let round = 0; round < 30; round++) {
    const pcs = [makePc('aaaa', random(3) * DAY), makePc('bbbb'), makePc('cccc', -random(2) * 3600 * 1000)];
    add(pcs[0], 'k1', { price: 1, name: 'n' });
    add(pcs[1], 'k2', { price: 2, name: 'm' });
    for (const pc of pcs) for (const other of pcs) if (other !== pc) receive(pc, other.written);
    const typed = [];
    for (let step = 0; step < 25; step++) {
      const pc = pcs[random(3)];
      tick(pc, random(5000));
      const key = random(2) ? 'k1' : 'k2';
      if (!pc.products.has(key)) continue;
      const field = random(2) ? 'price' : 'name';
      const to = field === 'price' ? random(1000) : 'v' + random(1000);
      const saw = typed.filter((t) => t.key === key && t.field === field && (t.pc === pc.id || (pc.applied[t.pc] || '') >= t.at));
      const entry = change(pc, [{ key, field, to }]);
      for (const t of saw) t.seenLater = true;
      typed.push({ key, field, to, pc: pc.id, at: entry.at });
      // A PC reads what has reached it so far of the others' files: a
      // part of each (files grow at their end), the PCs in any order.
      const reader = pcs[random(3)];
      const others = pcs.filter((p) => p !== reader).flatMap((p) => p.written.slice(0, random(p.written.length + 1)));
      receive(reader, random(2) ? others.reverse() : others);
    }
    for (let pass = 0; pass < 2; pass++) for (const pc of pcs) receive(pc, pcs.filter((p) => p !== pc).flatMap((p) => p.written));
    assert.deepEqual(snapshot(pcs[1]), snapshot(pcs[0]), 'round ' + round);
    assert.deepEqual(snapshot(pcs[2]), snapshot(pcs[0]), 'round ' + round);
    const listed = new Set();
    for (const pc of pcs) for (const c of pc.clashes.values()) for (const s of c.sides) listed.add(c.key + c.field + JSON.stringify(s.value));
    for (const t of typed) {
      const kept = pcs[0].products.get(t.key)[t.field] === t.to;
      // A value overwritten by a change made with sight of it was replaced,
      // not lost; every other one is the value kept or listed as a clash.
      assert.ok(kept || t.seenLater || listed.has(t.key + t.field + JSON.stringify(t.to)), `round ${round}: ${JSON.stringify(t)}`);
    }
  }
});

test('checked lines: a file cut anywhere reads to its last whole entry, and on once it is whole', () => {
  const values = [{ n: 1, t: 'سلام' }, { n: 2, t: 'x'.repeat(300) }, { n: 3, t: 'دسته‌بندی' }];
  const whole = new Uint8Array([...entryBytes(values[0]), ...entryBytes(values[1]), ...entryBytes(values[2])]);
  const firstEnd = entryBytes(values[0]).length;
  const secondEnd = firstEnd + entryBytes(values[1]).length;
  for (const cut of [0, 1, firstEnd - 1, firstEnd, firstEnd + 5, secondEnd - 1, secondEnd, whole.length - 1, whole.length]) {
    const read = readEntries(whole.subarray(0, cut));
    const expected = cut >= whole.length ? 3 : cut >= secondEnd ? 2 : cut >= firstEnd ? 1 : 0;
    assert.equal(read.entries.length, expected, 'cut at ' + cut);
    assert.equal(read.broken, 0);
    assert.deepEqual(read.entries, values.slice(0, expected));
    const rest = readEntries(whole.subarray(read.used));
    assert.deepEqual(read.entries.concat(rest.entries), values, 'read on from ' + read.used);
  }
});

test('checked lines: a damaged line is left out and named, the lines around it are read', () => {
  const lines = [entryLine({ n: 1 }), entryLine({ n: 2 }), entryLine({ n: 3 })];
  const damaged = [lines[0], lines[1].replace('"n":2', '"n":7'), lines[2]].join('');
  const shortened = [lines[0], lines[1].slice(0, 5) + lines[1].slice(6), lines[2]].join('');
  for (const text of [damaged, shortened, lines[0] + 'junk\n' + lines[2]]) {
    const read = readEntries(new TextEncoder().encode(text));
    assert.deepEqual(read.entries, [{ n: 1 }, { n: 3 }]);
    assert.equal(read.broken, 1);
  }
});

test('folder listing: our own kinds sorted out, a sync service\'s conflict copies named and left alone', () => {
  const sorted = sortListing({
    files: [
      { name: 'aaaa.changes.jsonl', kind: 'changes', size: 10 },
      { name: 'aaaa.snapshot.json', kind: 'snapshot', size: 20 },
      { name: 'aaaa.snapshot.json.aaaa.tmp', kind: 'temporary', size: 5 },
      { name: 'pictures/' + 'a'.repeat(64) + '.jpg', kind: 'picture', size: 30 },
    ],
    others: ['bbbb.sync-conflict-20270105-101010-XYZ.changes.jsonl', 'aaaa.changes (1).jsonl'],
    otherCount: 2,
  });
  assert.deepEqual(sorted.changes.map((c) => c.device), ['aaaa']);
  assert.deepEqual(sorted.snapshots.map((c) => c.device), ['aaaa']);
  assert.equal(sorted.pictures.size, 1);
  assert.deepEqual(sorted.unknown, ['bbbb.sync-conflict-20270105-101010-XYZ.changes.jsonl', 'aaaa.changes (1).jsonl']);
});
