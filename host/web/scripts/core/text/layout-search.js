// A search typed on the wrong keyboard layout: when the text as typed finds
// nothing, the same keys read on the other layout (Persian <-> Latin) may.

import { otherLayoutText } from './keyboard-layout.js';

// `find(text)` gives the products a search for `text` shows. The result is
// what the list shows, and `converted`: the text read on the other layout
// when that is what found them, '' otherwise.
export function searchAcrossLayouts(query, find) {
  const found = find(query);
  if (found.length || !String(query).trim()) return { found, converted: '' };
  const converted = otherLayoutText(query);
  if (!converted) return { found, converted: '' };
  const other = find(converted);
  return other.length ? { found: other, converted } : { found, converted: '' };
}
