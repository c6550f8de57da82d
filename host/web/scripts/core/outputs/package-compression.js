// How each entry of the export package is compressed.

const EMBEDDED_PICTURE = /data:image\/[\w.+-]+;base64,[A-Za-z0-9+/=]*/g;

// How many characters of `text` are embedded pictures (data URLs).
export function pictureCharacters(text) {
  let count = 0;
  for (const m of text.matchAll(EMBEDDED_PICTURE)) count += m[0].length;
  return count;
}

// Text made mostly of embedded pictures (JPEG data, compressed already) is
// stored as it is: compressing it again would take most of the package's
// time and save only the base64 overhead. Other text is compressed.
export function packageEntryCompression(pictureChars, totalChars) {
  return pictureChars * 2 > totalChars ? 'STORE' : 'DEFLATE';
}
