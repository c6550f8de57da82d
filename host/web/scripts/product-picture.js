// A product's full picture as stored, the one way the outputs reach it:
// where pictures are kept may change without the outputs knowing.

// Resolves with the picture's data URL, or '' when the product has none.
export function pictureOf(p) {
  return Promise.resolve(p && p.imageData ? String(p.imageData) : '');
}
