// A backup's JSON text (as JSON.stringify(…, null, 2) writes it) made piece
// by piece: the keys before the products, then one product at a time, then
// the keys after them. No piece holds more than one product, and a long
// picture comes as a piece of its own (the very text read from the store),
// so a shop of any size is written without ever making its whole text, which
// past a few hundred megabytes no browser engine can hold.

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

// Keys JSON.stringify writes: those whose value is not undefined.
function written(members) {
  return members.filter(([, value]) => value !== undefined && typeof value !== 'function');
}

function memberText([key, value]) {
  return `  ${JSON.stringify(key)}: ${indented(value, 1)}`;
}

// The text up to the products' first record: `head` is the [key, value]
// pairs before them, in order; `count` the number of products.
export function backupHeadPiece(head, count) {
  const before = written(head).map((member) => memberText(member) + ',\n').join('');
  return `{\n${before}  "products": ${count ? '[\n' : '[]'}`;
}

// One product's text, two levels down, then its comma when it is not the last.
export function* productPieces(p, last) {
  const tail = last ? '\n' : ',\n';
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

// The text after the last product: `tail` is the [key, value] pairs after them.
export function backupTailPiece(tail, count) {
  const after = written(tail).map((member) => ',\n' + memberText(member)).join('');
  return `${count ? '  ]' : ''}${after}\n}`;
}

// Yields texts whose concatenation equals JSON.stringify of the object made
// of `head`, then `products`, then `tail`, with two-space indentation.
export function* backupPieces(head, products, tail) {
  yield backupHeadPiece(head, products.length);
  for (let i = 0; i < products.length; i++) yield* productPieces(products[i], i === products.length - 1);
  yield backupTailPiece(tail, products.length);
}
