// A short fingerprint of a text: two independent 32-bit FNV-1a lanes and the
// length, so that two different pictures (or lists) practically never share
// one. Not for security: only to notice what is already stored.

export function textHash(text) {
  let a = 0x811c9dc5;
  let b = 0x01000193 ^ text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    a = Math.imul(a ^ c, 0x01000193);
    b = Math.imul(b ^ c, 0x5bd1e995) ^ (b >>> 15);
  }
  return (a >>> 0).toString(36) + '-' + (b >>> 0).toString(36) + '-' + text.length.toString(36);
}

// The length of the text a textHash was made of.
export function hashedLength(hash) {
  return parseInt(hash.slice(hash.lastIndexOf('-') + 1), 36);
}
