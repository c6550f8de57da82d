// The export package's backup text (packageBackupText) made piece by piece,
// one product at a time, so that a list of large pictures never has to be
// written as one text in one go.

import { BACKUP_VERSION } from './backup-file.js';

// A value as JSON.stringify(…, null, 2) writes it `depth` levels down.
function indented(value, depth) {
  return JSON.stringify(value, null, 2).replace(/\n/g, '\n' + '  '.repeat(depth));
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
      yield `    ${indented(products[i], 2)}${i < products.length - 1 ? ',' : ''}\n`;
    }
    yield '  ]';
  }
  yield adText === undefined ? '\n}' : `,\n  "adText": ${JSON.stringify(adText)}\n}`;
}
