// How each entry of the export package is compressed.

const EMBEDDED_PICTURE = /data:image\/[\w.+-]+;base64,[A-Za-z0-9+/=]*/g;

// Text made mostly of embedded pictures (JPEG data, compressed already) is
// stored as it is: compressing it again would take most of the package's
// time and save only the base64 overhead. Other text is compressed.
export function packageEntryCompression(text) {
  let pictures = 0;
  for (const m of text.matchAll(EMBEDDED_PICTURE)) pictures += m[0].length;
  return pictures * 2 > text.length ? 'STORE' : 'DEFLATE';
}
