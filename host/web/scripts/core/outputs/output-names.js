// The names of the files the outputs write, and of the export package's
// entries. The list number comes from settings a restored file may have
// set to anything; in a name it keeps its digits only, so that no "/" or
// ".." makes a folder, or leaves the one the package is unpacked into.

import { toAsciiDigits } from '../text/text-fold.js';

export function listNumberForName(listNumber) {
  const digits = toAsciiDigits(String(listNumber == null ? '' : listNumber)).replace(/[^0-9]/g, '');
  return digits === '' ? '1' : digits.slice(0, 20);
}

export function catalogFileName(listNumber) {
  return 'catalog-' + listNumberForName(listNumber) + '.html';
}

// A customer's package is named for what it is, so that the shop's own
// (which holds its purchase prices) is not sent by mistake.
export function packageFileName(listNumber, forCustomer = false) {
  return (forCustomer ? 'tovrelin-catalog-' : 'tovrelin-package-') + listNumberForName(listNumber) + '.zip';
}

// A price-list image; numbered, with as many digits as the last one has,
// when there are several, so that they sort in order.
export function imageFileName(listNumber, number = 0, count = 1) {
  const at = count > 1 ? '-' + String(number).padStart(String(count).length, '0') : '';
  return 'price-list-' + listNumberForName(listNumber) + at + '.png';
}

// A zip of images, named by their size and the day they were made, so that
// the zips of one shop (a post, a story, last week's) are told apart.
export function imagesZipName(listNumber, sizeId, date) {
  const size = /^[a-z0-9]+$/i.test(String(sizeId)) ? '-' + sizeId : '';
  return 'price-list-' + listNumberForName(listNumber) + size + (date ? '-' + localDateText(date) : '') + '-images.zip';
}

// A day as YYYY-MM-DD, in local time.
export function localDateText(date) {
  return date.getFullYear() + '-' + String(date.getMonth() + 1).padStart(2, '0') + '-' + String(date.getDate()).padStart(2, '0');
}
