// Sorting by texts in the Persian collation order without the collator in
// the sort itself. Every text seen is kept in collation order once; its
// place gives it a rank (texts the collator finds equal share one), so a
// sort compares numbers and gives exactly what sorting with the collator
// gives. New texts are placed as they come: one renamed product costs a
// few comparisons, not a whole sort.

import { faCollator } from './format.js';

const FEW = 32; // up to this many new texts are placed one by one

let ordered = [];         // every text seen, in collation order
let equalToPrevious = []; // per place: the collator finds it equal to the one before
let ranks = new Map();    // text -> rank

function textOf(v) {
  return v == null ? '' : String(v);
}

function placeOf(text) {
  let lo = 0;
  let hi = ordered.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (faCollator.compare(ordered[mid], text) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function equalAt(i) {
  return i > 0 && faCollator.compare(ordered[i - 1], ordered[i]) === 0;
}

function renumber() {
  ranks = new Map();
  let rank = 0;
  for (let i = 0; i < ordered.length; i++) {
    if (i > 0 && !equalToPrevious[i]) rank++;
    ranks.set(ordered[i], rank);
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
function rankAll(values) {
  const fresh = new Set();
  for (const v of values) {
    const text = textOf(v);
    if (!ranks.has(text)) fresh.add(text);
  }
  if (!fresh.size) return;
  if (fresh.size <= FEW) {
    for (const text of fresh) {
      const at = placeOf(text);
      ordered.splice(at, 0, text);
      equalToPrevious.splice(at, 0, false);
      equalToPrevious[at] = equalAt(at);
      if (at + 1 < ordered.length) equalToPrevious[at + 1] = equalAt(at + 1);
    }
  } else {
    ordered = mergeOrdered(ordered, [...fresh].sort(faCollator.compare));
    equalToPrevious = ordered.map((_, i) => equalAt(i));
  }
  renumber();
}

// A copy of `list` sorted by the texts that `keys` give for each item, the
// first key first (null counts as the empty text); items with the same
// texts keep their order.
export function sortByTexts(list, keys) {
  const columns = keys.map((key) => list.map(key));
  for (const column of columns) rankAll(column);
  const rankColumns = columns.map((column) => {
    const r = new Float64Array(column.length);
    for (let i = 0; i < column.length; i++) r[i] = ranks.get(textOf(column[i]));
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
