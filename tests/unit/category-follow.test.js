import test from 'node:test';
import assert from 'node:assert/strict';
import { followCategory } from '../../host/web/scripts/core/product/category-follow.js';

// now: the names, and the products' categories by id.
function now(names, categories) {
  return { names, categoryOf: (id) => categories[id] };
}

test('a chosen category follows a rename and is never swapped silently for another', () => {
  const cases = [
    // [what, chosen, before, now, expected]
    ['still there', 'برق', { names: ['ابزار', 'برق'], ids: [3] }, now(['ابزار', 'برق'], { 3: 'برق' }), { name: 'برق', removed: false }],
    ['renamed with its products', 'برق', { names: ['ابزار', 'برق'], ids: [3, 4] },
      now(['ابزار', 'برقی'], { 3: 'برقی', 4: 'برقی' }), { name: 'برقی', removed: false }],
    ['renamed, one of its products removed meanwhile', 'برق', { names: ['ابزار', 'برق'], ids: [3, 4] },
      now(['ابزار', 'برقی'], { 3: 'برقی' }), { name: 'برقی', removed: false }],
    ['an empty category renamed', 'رنگ', { names: ['ابزار', 'رنگ'], ids: [] }, now(['ابزار', 'رنگ‌ها'], {}), { name: 'رنگ‌ها', removed: false }],
    ['an empty category removed', 'رنگ', { names: ['ابزار', 'رنگ'], ids: [] }, now(['ابزار'], {}), { name: 'رنگ', removed: true }],
    ['its products all removed', 'برق', { names: ['ابزار', 'برق'], ids: [3] }, now(['ابزار'], {}), { name: 'برق', removed: true }],
    // Moved into a category that was there already: not a rename, so asked.
    ['its products moved to another category', 'برق', { names: ['ابزار', 'برق'], ids: [3] },
      now(['ابزار'], { 3: 'ابزار' }), { name: 'برق', removed: true }],
    ['its products split between two new names', 'برق', { names: ['برق'], ids: [3, 4] },
      now(['الف', 'ب'], { 3: 'الف', 4: 'ب' }), { name: 'برق', removed: true }],
    ['an empty category gone while two others came', 'رنگ', { names: ['رنگ'], ids: [] },
      now(['الف', 'ب'], {}), { name: 'رنگ', removed: true }],
    ['nothing chosen', '', { names: [], ids: [] }, now(['ابزار'], {}), { name: '', removed: false }],
  ];
  for (const [what, chosen, before, after, expected] of cases) {
    assert.deepEqual(followCategory(chosen, before, after), expected, what);
  }
});
