// The order of the values a field took across PCs. Every change written to
// the folder names the order key of the value it replaced (its base); its
// own key is its stamp, or, when its stamp sorts before that base (its PC's
// clock behind another's, or another PC's clock far ahead), a key just after
// the base. So a change made with sight of a value always comes after it,
// whatever the clocks say, and a PC whose clock is days ahead wins only the
// fields it changed until someone changes them again, never the fields
// others change after it.
//
// Two changes of one field that each replaced a value older than the
// other's are a clash: each PC keeps the one with the greater key.

export function orderKey(at, base) {
  if (!base || at > base) return at;
  return base + '+' + at;
}

// Whether a change of base `base` was made without sight of the value whose
// key is `key` (a clash when the two values differ).
export function madeWithoutSight(base, key) {
  return key !== null && key !== undefined && (base === null || base === undefined || base < key);
}

// Whether a change of key `key` is the value kept or the one it replaced
// (read again, or read late from a third PC after a change made over it).
// Only these: a change merely older than the kept one's base may still
// have clashed with the value between them, and a clash is never hidden.
export function alreadyBehind(key, kept) {
  return !!kept && (key === kept.k || key === kept.b);
}
