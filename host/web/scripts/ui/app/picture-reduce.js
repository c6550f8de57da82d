// Whether any pixel of the canvas is not fully opaque.
function hasTransparency(ctx, w, h) {
  const px = ctx.getImageData(0, 0, w, h).data;
  for (let i = 3; i < px.length; i += 4) if (px[i] < 255) return true;
  return false;
}

// Reduces a picture file to a JPEG data URL whose larger side is at most
// `max` pixels. With keepTransparency, a picture that has transparent
// pixels (a logo on no background) becomes a PNG instead, so that it keeps
// them rather than getting white corners. Rejects when the file cannot be
// decoded as a picture.
export function compressImage(file, max = 900, quality = 0.82, { keepTransparency = false } = {}) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onerror = () => reject(reader.error);
    reader.onload = () => {
      const img = new Image();
      img.onerror = () => reject(new Error('not a picture'));
      img.onload = () => {
        let w = img.naturalWidth;
        let h = img.naturalHeight;
        if (!w || !h) {
          reject(new Error('picture without a size'));
          return;
        }
        const larger = Math.max(w, h);
        if (larger > max) {
          // At least one pixel: a very thin picture must not become empty.
          w = Math.max(1, Math.round(w * max / larger));
          h = Math.max(1, Math.round(h * max / larger));
        }
        const canvas = document.createElement('canvas');
        canvas.width = w;
        canvas.height = h;
        const ctx = canvas.getContext('2d', { willReadFrequently: keepTransparency });
        if (keepTransparency) {
          ctx.drawImage(img, 0, 0, w, h);
          if (hasTransparency(ctx, w, h)) {
            const png = canvas.toDataURL('image/png');
            if (png.startsWith('data:image/png')) resolve(png);
            else reject(new Error('picture could not be encoded'));
            return;
          }
        }
        // JPEG has no transparency; transparent areas become white, not black.
        ctx.fillStyle = '#fff';
        ctx.fillRect(0, 0, w, h);
        ctx.drawImage(img, 0, 0, w, h);
        const data = canvas.toDataURL('image/jpeg', quality);
        if (data.startsWith('data:image/jpeg')) resolve(data);
        else reject(new Error('picture could not be encoded'));
      };
      img.src = reader.result;
    };
    reader.readAsDataURL(file);
  });
}
