// The export package's backup text (packageBackupText) made piece by piece,
// one product at a time, so that a list of large pictures never has to be
// written as one text in one go.

import { BACKUP_VERSION } from '../safety/backup-file.js';

// A value as JSON.stringify(…, null, 2) writes it `depth` levels down.
function indented(value, depth) {
  return JSON.stringify(value, null, 2).replace(/\n/g, '\n' + '  '.repeat(depth));
}

// A picture JSON writes as it is between quotes (printable ASCII, no quote
// or backslash), long enough to be worth a piece of its own.
const PLAIN_PICTURE = /^[\x20\x21\x23-\x5b\x5d-\x7e]{1024,}$/;
const PICTURE_STANDS_IN = '\u0001picture\u0001';
const STAND_IN_JSON = JSON.stringify(PICTURE_STANDS_IN);
// The field at the record's own depth: inside a JSON string a quote is
// always escaped, so this text is found nowhere else.
const PICTURE_FIELD = `\n      "imageData": ${STAND_IN_JSON}`;

// One product's text, two levels down, then `tail`. A long picture comes as
// a piece of its own: the very text read from the store, never copied into
// the product's text (the package then handles far fewer characters).
function* productPieces(p, tail) {
  const picture = p.imageData;
  if (typeof picture !== 'string' || !PLAIN_PICTURE.test(picture)) {
    yield `    ${indented(p, 2)}${tail}`;
    return;
  }
  const text = `    ${indented({ ...p, imageData: PICTURE_STANDS_IN }, 2)}${tail}`;
  const quote = text.indexOf(PICTURE_FIELD) + PICTURE_FIELD.length - STAND_IN_JSON.length; // the opening quote
  yield text.slice(0, quote + 1);
  yield picture;
  yield text.slice(quote + STAND_IN_JSON.length - 1);
}

// Yields texts whose concatenation equals packageBackupText of the same record.
export function* packageBackupPieces({ settings, categories, products, adText }) {
  const head = [['version', BACKUP_VERSION], ['settings', settings], ['categories', categories]]
    .filter(([, value]) => value !== undefined)
    .map(([key, value]) => `  ${JSON.stringify(key)}: ${indented(value, 1)}`);
  yield `{\n${head.join(',\n')},\n`;
  if (!products.length) {
    yield '  "products": []';
  } else {
    yield '  "products": [\n';
    for (let i = 0; i < products.length; i++) {
      yield* productPieces(products[i], `${i < products.length - 1 ? ',' : ''}\n`);
    }
    yield '  ]';
  }
  yield adText === undefined ? '\n}' : `,\n  "adText": ${JSON.stringify(adText)}\n}`;
}
