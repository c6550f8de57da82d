// Keeping a sorted copy of a list up to date when only a few of its items
// changed, went or came: they are taken out and put back in their places
// by binary search, which costs a pass over the copy instead of a sort.

/**
 * The few items of `list` that differ from `before` ({ items, same }: the
 * list as it was sorted, and same(p, i), whether p still has the sort
 * fields it had at place i then), as { changed, gone } (Sets), or null
 * when more than `most` did, or when the items that stayed moved among
 * themselves (a sorted copy would then no longer break ties the same way).
 */
export function changesSince(before, list, most) {
  const { items, same } = before;
  const changed = new Set();
  const gone = new Set();
  if (items.length === list.length && list.every((p, i) => p === items[i])) {
    for (let i = 0; i < list.length; i++) {
      if (!same(list[i], i)) changed.add(list[i]);
      if (changed.size > most) return null;
    }
    return { changed, gone };
  }
  const now = new Set(list);
  const then = new Map(items.map((p, i) => [p, i]));
  let j = 0;
  for (let i = 0; i < items.length; i++) {
    const p = items[i];
    if (!now.has(p)) {
      gone.add(p);
      continue;
    }
    while (j < list.length && !then.has(list[j])) changed.add(list[j++]);
    if (list[j] !== p) return null;
    if (!same(p, i)) changed.add(p);
    j++;
  }
  while (j < list.length) changed.add(list[j++]);
  return changed.size + gone.size > most ? null : { changed, gone };
}

/**
 * `order` (sorted by compare, ties by place in the list) without the gone
 * items and with the changed ones where they now belong; `placeOf(p)` is
 * an item's place in the list as it is now.
 */
export function reorder(order, { changed, gone }, compare, placeOf) {
  const out = order.filter((p) => !changed.has(p) && !gone.has(p));
  for (const p of changed) {
    let lo = 0;
    let hi = out.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      const c = compare(out[mid], p) || placeOf(out[mid]) - placeOf(p);
      if (c < 0) lo = mid + 1;
      else hi = mid;
    }
    out.splice(lo, 0, p);
  }
  return out;
}
