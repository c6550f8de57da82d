// The list's thumbnails.

// Thumbnails: each picture becomes one object URL, made once from its data
// URL when its row first comes near the visible part of the list, so neither
// a refresh nor the start-up pushes megabytes of base64 around.
const listPictureUrls = new Map(); // id -> { data, url }

function listDataUrlToBlob(dataUrl) {
  const comma = dataUrl.indexOf(',');
  const head = dataUrl.slice(0, comma);
  const body = dataUrl.slice(comma + 1);
  const type = (head.match(/^data:([^;,]*)/) || [])[1] || '';
  if (!/;base64$/i.test(head)) return null; // not what the editor stores: used as it is
  if (Uint8Array.fromBase64) return new Blob([Uint8Array.fromBase64(body)], { type });
  const bin = atob(body);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return new Blob([bytes], { type });
}

function listPictureUrl(p) {
  const data = String(p.imageData);
  const known = listPictureUrls.get(p.id);
  if (known && known.data === data) return known.url;
  if (known) URL.revokeObjectURL(known.url);
  let url;
  try {
    const blob = data.startsWith('data:') ? listDataUrlToBlob(data) : null;
    url = blob ? URL.createObjectURL(blob) : null;
  } catch (e) {
    url = null;
  }
  if (!url) {
    // Not a base64 data URL: show it as stored.
    listPictureUrls.delete(p.id);
    return data;
  }
  listPictureUrls.set(p.id, { data, url });
  return url;
}

export function releasePicture(id) {
  const known = listPictureUrls.get(id);
  if (!known) return;
  URL.revokeObjectURL(known.url);
  listPictureUrls.delete(id);
}

export function releaseAllPictures() {
  for (const id of [...listPictureUrls.keys()]) releasePicture(id);
}

// Thumbnails get their source when they come near the table's visible area.
const listThumbProducts = new WeakMap(); // img -> product
let listThumbObserver = null;

export function listWatchThumb(img, p) {
  if (!listThumbObserver) {
    listThumbObserver = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        const img = entry.target;
        listThumbObserver.unobserve(img);
        const product = listThumbProducts.get(img);
        if (product && product.imageData) img.src = listPictureUrl(product);
      }
    }, { root: document.querySelector('.table-box'), rootMargin: '600px 0px' });
  }
  listThumbProducts.set(img, p);
  listThumbObserver.observe(img);
}
