// The sizes a price-list image is made in, in pixels, each named with its
// size; and what the window offers for unavailable products.

import { toPersianDigits } from '../text/persian-digits.js';

const sized = (id, title, width, height) =>
  Object.freeze({ id, width, height, name: `${title} (${toPersianDigits(width)} × ${toPersianDigits(height)})` });

export const IMAGE_SIZES = Object.freeze([
  sized('post', 'پست', 1080, 1350),
  sized('square', 'مربع', 1080, 1080),
  sized('story', 'استوری', 1080, 1920),
  sized('a4', 'برگه A4', 1240, 1754),
]);

export function imageSizeById(id) {
  return IMAGE_SIZES.find((s) => s.id === id) || IMAGE_SIZES[0];
}

export const SHOW_UNAVAILABLE = 'show';
export const OMIT_UNAVAILABLE = 'omit';
