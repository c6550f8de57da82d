// Every record has a key of its own: records stored before keys were given,
// and records of a file that carry none (or one another record of the file
// already carries), get a new random one.

import { randomKey } from './device.js';

const KEY_PATTERN = /^[0-9A-Za-z_-]{8,64}$/;

// Gives the records that need one a key, in place; returns those records.
export function giveKeys(records) {
  const seen = new Set();
  const given = [];
  for (const p of records) {
    const key = p.key;
    // The page's own keys are 32 characters: those need no closer look.
    const wellFormed = typeof key === 'string' && (key.length === 32 || KEY_PATTERN.test(key));
    if (!wellFormed || seen.has(key)) {
      p.key = randomKey();
      given.push(p);
    }
    seen.add(p.key);
  }
  return given;
}
