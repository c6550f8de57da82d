// A QR code's mask, chosen by the standard's penalty rules as the QR
// library chooses it (the lowest score of the eight masks, the first of
// equal scores), but worked out on flat arrays from the code drawn once
// with mask 0: the library draws and scores the code eight times over
// nested arrays, which made most of the time of a sheet of QR labels.

const N1 = 3;
const N2 = 3;
const N3 = 40;
const N4 = 10;

// The format bits' code of each error correction level.
const LEVEL_BITS = Object.freeze({ L: 1, M: 0, Q: 3, H: 2 });

// Whether `mask` inverts the module at (x, y).
function inverts(mask, x, y) {
  switch (mask) {
    case 0: return (x + y) % 2 === 0;
    case 1: return y % 2 === 0;
    case 2: return x % 3 === 0;
    case 3: return (x + y) % 3 === 0;
    case 4: return (Math.floor(x / 3) + Math.floor(y / 2)) % 2 === 0;
    case 5: return (x * y) % 2 + (x * y) % 3 === 0;
    case 6: return ((x * y) % 2 + (x * y) % 3) % 2 === 0;
    default: return ((x + y) % 2 + (x * y) % 3) % 2 === 0;
  }
}

// The 15 format bits of a level and mask, with their BCH code.
function formatBits(level, mask) {
  const data = (LEVEL_BITS[level] << 3) | mask;
  let rem = data;
  for (let i = 0; i < 10; i++) rem = (rem << 1) ^ ((rem >>> 9) * 0x537);
  return ((data << 10) | rem) ^ 0x5412;
}

// The format bits' places (index into the flat array) in both copies, bit by bit.
function formatPlaces(size) {
  const at = (x, y) => y * size + x;
  const places = [];
  for (let i = 0; i <= 5; i++) places.push([at(8, i), i]);
  places.push([at(8, 7), 6], [at(8, 8), 7], [at(7, 8), 8]);
  for (let i = 9; i < 15; i++) places.push([at(14 - i, 8), i]);
  for (let i = 0; i < 8; i++) places.push([at(size - 1 - i, 8), i]);
  for (let i = 8; i < 15; i++) places.push([at(8, size - 15 + i), i]);
  return places;
}

// A run of `run` modules joins the last seven in `h` (the latest first);
// the first run of a line counts the light border before it.
function addRun(run, h, size) {
  h[6] = h[5]; h[5] = h[4]; h[4] = h[3]; h[3] = h[2]; h[2] = h[1]; h[1] = h[0];
  h[0] = h[1] === 0 ? run + size : run;
}

// Finder-like patterns (1:1:3:1:1 with four light modules on a side) ending at the last light run.
function finderLike(h) {
  const n = h[1];
  if (n === 0 || h[2] !== n || h[3] !== n * 3 || h[4] !== n || h[5] !== n) return 0;
  return (h[0] >= n * 4 && h[6] >= n ? 1 : 0) + (h[6] >= n * 4 && h[0] >= n ? 1 : 0);
}

// Runs of five or more, and finder-like patterns, along one row or column;
// the last run counts the light border after the line.
function lineScore(grid, size, start, step, h) {
  h.fill(0);
  let score = 0;
  let colour = 0;
  let run = 0;
  for (let i = 0, at = start; i < size; i++, at += step) {
    const c = grid[at];
    if (c === colour) {
      run++;
      if (run === 5) score += N1;
      else if (run > 5) score++;
    } else {
      addRun(run, h, size);
      if (!colour) score += finderLike(h) * N3;
      colour = c;
      run = 1;
    }
  }
  if (colour) {
    addRun(run, h, size);
    run = 0;
  }
  addRun(run + size, h, size);
  return score + finderLike(h) * N3;
}

export function penaltyScore(grid, size) {
  const history = new Int32Array(7);
  let score = 0;
  for (let i = 0; i < size; i++) score += lineScore(grid, size, i * size, 1, history) + lineScore(grid, size, i, size, history);
  let dark = 0;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const at = y * size + x;
      const c = grid[at];
      dark += c;
      if (y < size - 1 && x < size - 1 && c === grid[at + 1] && c === grid[at + size] && c === grid[at + size + 1]) score += N2;
    }
  }
  const total = size * size;
  return score + (Math.ceil(Math.abs(dark * 20 - total * 10) / total) - 1) * N4;
}

/**
 * The code with its best mask, from `modules` (rows of booleans) and
 * `types` (0 for a data module) as drawn with mask 0 at error correction
 * `level`: { mask, size, dark } where `dark` holds one module a byte, row by row.
 */
export function withBestMask(modules, types, level) {
  const size = modules.length;
  const plain = new Uint8Array(size * size); // the data modules unmasked
  const data = []; // where the data modules are
  for (let y = 0, at = 0; y < size; y++) {
    const row = modules[y];
    const kinds = types[y];
    for (let x = 0; x < size; x++, at++) {
      const isData = kinds[x] === 0;
      if (isData) data.push(at);
      plain[at] = (row[x] ? 1 : 0) ^ (isData && inverts(0, x, y) ? 1 : 0);
    }
  }
  const places = formatPlaces(size);
  const grid = new Uint8Array(size * size);
  const drawn = (mask) => {
    grid.set(plain);
    for (const at of data) {
      const y = Math.floor(at / size);
      if (inverts(mask, at - y * size, y)) grid[at] ^= 1;
    }
    const bits = formatBits(level, mask);
    for (const [at, bit] of places) grid[at] = (bits >>> bit) & 1;
    return grid;
  };
  let best = 0;
  let lowest = Infinity;
  for (let mask = 0; mask < 8; mask++) {
    const score = penaltyScore(drawn(mask), size);
    if (score < lowest) {
      lowest = score;
      best = mask;
    }
  }
  return { mask: best, size, dark: drawn(best).slice() };
}
