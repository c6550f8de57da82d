// The product records are also kept in blocks: one stored value holding the
// records of BLOCK_SIZE consecutive ids, because IndexedDB hands over one
// value of 256 records far faster than 256 values (10,000 records: about
// 60 ms against 280 ms). A block is a copy of its records as they are: every
// write of records drops the blocks of the ids it touches in its own
// transaction, and a block is only made in a transaction that reads its
// records. Records whose block is missing are read from the records
// themselves. Ids that are not numbers (or too large to range over) belong
// to no block and are always read that way.

export const BLOCK_SIZE = 256;
const LAST_BLOCK = Math.floor(Number.MAX_SAFE_INTEGER / BLOCK_SIZE);

// The block an id belongs to, or null.
export function blockOf(id) {
  if (typeof id !== 'number' || !(Math.abs(id) <= Number.MAX_SAFE_INTEGER)) return null;
  return Math.floor(id / BLOCK_SIZE);
}

// The ids of block k: from k * BLOCK_SIZE up to, not including, the next block.
export function blockBounds(k) {
  return { lower: k * BLOCK_SIZE, upper: (k + 1) * BLOCK_SIZE };
}

// How to read every record, in key order, given the keys of the stored
// blocks (ascending, as the store lists them) and whether each holds a
// list of records: the blocks, and between them the ranges of records to
// read themselves ({ lower, upper }: lower included, upper not; null for no
// bound). A range above the last block takes every key of any other type
// too, since numbers come first in key order.
export function readPlan(blockKeys, usable = () => true) {
  const plan = [];
  let from = null;
  blockKeys.forEach((key, index) => {
    if (!usable(index) || !Number.isInteger(key) || Math.abs(key) > LAST_BLOCK) return;
    const { lower, upper } = blockBounds(key);
    if (from === null || lower > from) plan.push({ range: { lower: from, upper: lower } });
    plan.push({ block: index });
    from = upper;
  });
  plan.push({ range: { lower: from, upper: null } });
  return plan;
}

// The blocks the given ids belong to.
export function blocksOf(ids) {
  const ks = new Set();
  for (const id of ids) {
    const k = blockOf(id);
    if (k !== null) ks.add(k);
  }
  return ks;
}
