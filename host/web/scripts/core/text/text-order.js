// Sorting by texts in the Persian collation order without the collator in
// the sort itself. Every text seen is kept in collation order once; its
// place gives it a rank (texts the collator finds equal share one), so a
// sort compares numbers and gives exactly what sorting with the collator
// gives. New texts are placed as they come: one renamed product costs a
// few comparisons, not a whole sort.

import { faCollator } from './format.js';

const FEW = 32; // up to this many new texts are placed one by one

// The texts seen so far: in collation order, whether each equals the one
// before it, and each text's rank.
function newRanks() {
  return { ordered: [], equalToPrevious: [], ranks: new Map() };
}

function textOf(v) {
  return v == null ? '' : String(v);
}

function placeOf(seen, text) {
  const { ordered } = seen;
  let lo = 0;
  let hi = ordered.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (faCollator.compare(ordered[mid], text) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function equalAt(ordered, i) {
  return i > 0 && faCollator.compare(ordered[i - 1], ordered[i]) === 0;
}

function renumber(seen) {
  const { ordered, equalToPrevious } = seen;
  seen.ranks = new Map();
  let rank = 0;
  for (let i = 0; i < ordered.length; i++) {
    if (i > 0 && !equalToPrevious[i]) rank++;
    seen.ranks.set(ordered[i], rank);
  }
}

function mergeOrdered(a, b) {
  const out = new Array(a.length + b.length);
  let i = 0;
  let j = 0;
  let k = 0;
  while (i < a.length && j < b.length) out[k++] = faCollator.compare(a[i], b[j]) <= 0 ? a[i++] : b[j++];
  while (i < a.length) out[k++] = a[i++];
  while (j < b.length) out[k++] = b[j++];
  return out;
}

// Gives every one of these values' texts a rank.
function rankAll(seen, values) {
  const fresh = new Set();
  for (const v of values) {
    const text = textOf(v);
    if (!seen.ranks.has(text)) fresh.add(text);
  }
  if (!fresh.size) return;
  if (fresh.size <= FEW) {
    const { ordered, equalToPrevious } = seen;
    for (const text of fresh) {
      const at = placeOf(seen, text);
      ordered.splice(at, 0, text);
      equalToPrevious.splice(at, 0, false);
      equalToPrevious[at] = equalAt(ordered, at);
      if (at + 1 < ordered.length) equalToPrevious[at + 1] = equalAt(ordered, at + 1);
    }
  } else {
    seen.ordered = mergeOrdered(seen.ordered, [...fresh].sort(faCollator.compare));
    seen.equalToPrevious = seen.ordered.map((_, i) => equalAt(seen.ordered, i));
  }
  renumber(seen);
}

function sortWithRanks(seen, list, keys) {
  const columns = keys.map((key) => list.map(key));
  for (const column of columns) rankAll(seen, column);
  const rankColumns = columns.map((column) => {
    const r = new Float64Array(column.length);
    for (let i = 0; i < column.length; i++) r[i] = seen.ranks.get(textOf(column[i]));
    return r;
  });
  const places = new Uint32Array(list.length);
  for (let i = 0; i < places.length; i++) places[i] = i;
  const [first, second] = rankColumns;
  places.sort(rankColumns.length === 1
    ? (a, b) => first[a] - first[b] || a - b
    : rankColumns.length === 2
      ? (a, b) => first[a] - first[b] || second[a] - second[b] || a - b
      : (a, b) => {
        for (let k = 0; k < rankColumns.length; k++) {
          const r = rankColumns[k];
          if (r[a] !== r[b]) return r[a] - r[b];
        }
        return a - b;
      });
  const out = new Array(list.length);
  for (let i = 0; i < places.length; i++) out[i] = list[places[i]];
  return out;
}

// A sort by texts, sortByTexts(list, keys), that keeps the ranks of every
// text it has seen, so that later sorts of mostly the same texts rank only
// the new ones. Its holder keeps it as long as its texts stay useful.
export function textOrder() {
  const seen = newRanks();
  return (list, keys) => sortWithRanks(seen, list, keys);
}

// A copy of `list` sorted by the texts that `keys` give for each item, the
// first key first (null counts as the empty text); items with the same
// texts keep their order. No ranks are kept past the call.
export function sortByTexts(list, keys) {
  return sortWithRanks(newRanks(), list, keys);
}
