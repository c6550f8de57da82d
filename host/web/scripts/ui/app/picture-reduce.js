// Reduces a picture file to a JPEG data URL whose larger side is at most
// `max` pixels. Rejects when the file cannot be decoded as a picture.
export function compressImage(file, max = 900, quality = 0.82) {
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
        const ctx = canvas.getContext('2d');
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
