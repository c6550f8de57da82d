// A product's full picture, wherever the page keeps it.

export function pictureOf(p) {
  return Promise.resolve((p && p.imageData) || '');
}
