// Hybrid logical clock stamps: the wall time, a counter for changes within
// one millisecond (or while the wall clock stands behind the last stamp),
// and the device that made it. A stamp is text that sorts as the clock
// orders, so two browsers' changes fall into one order even when their
// clocks disagree, and a clock set back never makes a stamp earlier than
// one already made.
//
//   2027-01-05T05:30:00.000Z-0000-<device id>

const COUNTER_DIGITS = 4;
const COUNTER_LIMIT = 36 ** COUNTER_DIGITS - 1;
// Past year 9999 the ISO form grows a sign and would no longer sort.
const LATEST_WALL = Date.UTC(9999, 11, 31);

// The clock's state: the last wall time stamped (ms) and its counter.
export const START_CLOCK = Object.freeze({ wall: 0, counter: 0 });

function clampWall(ms) {
  return Number.isFinite(ms) ? Math.min(Math.max(0, Math.floor(ms)), LATEST_WALL) : 0;
}

export function formatStamp(wall, counter, device) {
  return new Date(wall).toISOString() + '-' + counter.toString(36).padStart(COUNTER_DIGITS, '0') + '-' + device;
}

// { wall, counter, device } of a stamp, or null for text that is none.
export function parseStamp(stamp) {
  const m = /^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)-([0-9a-z]{4})-(.+)$/.exec(String(stamp));
  if (!m) return null;
  const wall = Date.parse(m[1]);
  return Number.isFinite(wall) ? { wall, counter: parseInt(m[2], 36), device: m[3] } : null;
}

function advance(state, wall) {
  if (wall > state.wall) return { wall, counter: 0 };
  // The wall clock stands still or went back: the counter carries the
  // order, and past its last value the clock steps a millisecond on.
  if (state.counter >= COUNTER_LIMIT) return { wall: state.wall + 1, counter: 0 };
  return { wall: state.wall, counter: state.counter + 1 };
}

/**
 * The next stamp of this device. Returns { state, stamp }: the clock's new
 * state, to keep, and the stamp, later than every one made from `state`.
 */
export function nextStamp(state, nowMs, device) {
  const next = advance(state || START_CLOCK, clampWall(nowMs));
  return { state: next, stamp: formatStamp(next.wall, next.counter, device) };
}

/**
 * The clock after seeing another device's stamp: never behind it, so the
 * next local stamp sorts after every change already seen. A stamp further
 * ahead of the wall clock than `maxAheadMs` (a PC whose clock is days off)
 * is not followed: it would carry this clock along.
 */
export function seenStamp(state, stamp, nowMs, maxAheadMs = 24 * 3600 * 1000) {
  const seen = parseStamp(stamp);
  const current = state || START_CLOCK;
  if (!seen || seen.wall > clampWall(nowMs) + maxAheadMs) return current;
  if (seen.wall > current.wall) return { wall: seen.wall, counter: seen.counter };
  if (seen.wall === current.wall && seen.counter > current.counter) return { wall: seen.wall, counter: seen.counter };
  return current;
}

// The wall time of a stamp in ms (for showing and filtering by date), or NaN.
export function stampTime(stamp) {
  const seen = parseStamp(stamp);
  return seen ? seen.wall : NaN;
}
