// Whether any pixel of the canvas is not fully opaque.
function hasTransparency(ctx, w, h) {
  const px = ctx.getImageData(0, 0, w, h).data;
  for (let i = 3; i < px.length; i += 4) if (px[i] < 255) return true;
  return false;
}

// Reduces a picture file to a JPEG data URL whose larger side is at most
// `max` pixels. The file's first bytes are read before anything decodes it:
// a picture over the bounds, or one the browser cannot decode (HEIC), is
// refused with a sentence that says why and what to do (PictureRefused).
// The browser decodes the rest at the size needed (createImageBitmap with a
// resize, off the page's thread), never whole.

import { PICTURE_HEAD_BYTES, pictureHeader, pictureRefusal, decodeSize, UNDECODABLE_PICTURE } from '../../core/pictures/picture-bounds.js';

export class PictureRefused extends Error {}

// Decoded at about `max` on the side the file stores as its width: a photo
// turned by its orientation mark comes out with the other side at `max`,
// which the drawing below reduces exactly.
async function decodeNear(file, header, max) {
  const { width } = decodeSize(header.width, header.height, max);
  try {
    return await createImageBitmap(file, { resizeWidth: width, resizeQuality: 'high' });
  } catch (e) {
    throw new PictureRefused(UNDECODABLE_PICTURE);
  }
}

export async function compressImage(file, max = 900, quality = 0.82, { keepTransparency = false } = {}) {
  const head = new Uint8Array(await file.slice(0, PICTURE_HEAD_BYTES).arrayBuffer());
  const header = pictureHeader(head);
  const refusal = pictureRefusal(file.size, header);
  if (refusal) throw new PictureRefused(refusal);
  const bitmap = await decodeNear(file, header, max);
  try {
    const { width: w, height: h } = decodeSize(bitmap.width, bitmap.height, max);
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d', { willReadFrequently: keepTransparency });
    // With keepTransparency, a picture that has transparent pixels (a logo
    // on no background) becomes a PNG, keeping them rather than getting
    // white corners.
    if (keepTransparency) {
      ctx.drawImage(bitmap, 0, 0, w, h);
      if (hasTransparency(ctx, w, h)) {
        const png = canvas.toDataURL('image/png');
        if (png.startsWith('data:image/png')) return png;
        throw new PictureRefused(UNDECODABLE_PICTURE);
      }
    }
    // JPEG has no transparency; transparent areas become white, not black.
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, w, h);
    ctx.drawImage(bitmap, 0, 0, w, h);
    const data = canvas.toDataURL('image/jpeg', quality);
    if (data.startsWith('data:image/jpeg')) return data;
    throw new PictureRefused(UNDECODABLE_PICTURE);
  } finally {
    bitmap.close();
  }
}
