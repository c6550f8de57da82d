// One price-list image drawn from its layout (image-layout.js) on a 2D
// canvas context of the image's size: only the context's own drawing, so
// the same layout and colours give the same pixels. Text goes through the
// context's fillText with its direction set: the browser's text engine
// shapes and orders it.

// `drawable`: a decoded picture ({ width, height }) drawn whole, centred in
// the square at (x, y).
function drawContained(ctx, drawable, { x, y, size }) {
  const ratio = Math.min(size / drawable.width, size / drawable.height);
  const w = drawable.width * ratio;
  const h = drawable.height * ratio;
  ctx.drawImage(drawable, x + (size - w) / 2, y + (size - h) / 2, w, h);
}

function fillText(ctx, piece, colour) {
  ctx.font = piece.font;
  ctx.direction = piece.dir;
  ctx.textAlign = piece.align;
  ctx.textBaseline = 'middle';
  ctx.fillStyle = colour;
  ctx.fillText(piece.text, piece.x, piece.y);
}

function box(ctx, x, y, w, h, colour, radius = 0) {
  ctx.fillStyle = colour;
  ctx.beginPath();
  if (radius) ctx.roundRect(x, y, w, h, radius);
  else ctx.rect(x, y, w, h);
  ctx.fill();
}

function header(ctx, layout, colours, logo) {
  const { width: W, scale, header: h } = layout;
  const px = (n) => Math.round(n * scale);
  box(ctx, 0, 0, W, h.height, colours.headerFill);
  if (colours.theme !== 'modern') box(ctx, 0, h.height - px(colours.theme === 'compact' ? 3 : 6), W, px(colours.theme === 'compact' ? 3 : 6), colours.accent);
  if (h.logo && logo) {
    // On the modern theme's coloured band a logo made for white keeps its white.
    if (colours.theme === 'modern') {
      const m = px(8);
      box(ctx, h.logo.x - m, h.logo.y - m, h.logo.size + 2 * m, h.logo.size + 2 * m, '#ffffff', px(16));
    }
    drawContained(ctx, logo, h.logo);
  }
  if (h.store) fillText(ctx, h.store, colours.headerText);
  fillText(ctx, h.meta, colours.theme === 'modern' ? colours.headerText : colours.muted);
}

function footer(ctx, layout, page, colours) {
  const { width: W, scale, footer: f } = layout;
  box(ctx, 0, f.top, W, Math.max(1, Math.round(3 * scale)), colours.accent);
  for (const piece of f.pieces) {
    fillText(ctx, piece, piece.role === 'value' ? colours.text : colours.muted);
  }
  if (page.pageNumber) fillText(ctx, page.pageNumber, colours.text);
}

function category(ctx, layout, item, colours) {
  const { width: W, scale } = layout;
  const px = (n) => Math.round(n * scale);
  const m = px(48);
  const inset = px(6);
  box(ctx, m, item.top + inset, W - 2 * m, item.height - 2 * inset, colours.categoryFill, colours.theme === 'modern' ? px(14) : 0);
  if (colours.theme === 'classic') box(ctx, m, item.top + inset, W - 2 * m, px(4), colours.accent);
  fillText(ctx, item, colours.categoryText);
}

function product(ctx, layout, item, colours, picture) {
  const { width: W, scale } = layout;
  const px = (n) => Math.round(n * scale);
  const m = px(48);
  if (colours.rowFill) box(ctx, m, item.top + px(4), W - 2 * m, item.height - px(8), colours.rowFill, px(12));
  else box(ctx, m, item.top + item.height - 1, W - 2 * m, Math.max(1, Math.round(scale)), colours.line);
  if (item.picture) {
    if (picture) drawContained(ctx, picture, item.picture);
    else box(ctx, item.picture.x, item.picture.y, item.picture.size, item.picture.size, '#eef2f4', px(8));
  }
  const grey = item.unavailable;
  fillText(ctx, item.name, grey ? colours.grey : colours.text);
  fillText(ctx, item.price, grey ? colours.grey : colours.ink);
  if (item.old) {
    fillText(ctx, item.old, colours.old);
    box(ctx, item.old.left - px(2), item.old.strike - Math.max(1, px(1.5)), item.old.width + px(4), Math.max(2, px(3)), colours.old);
  }
}

/**
 * Draws page `index` of `layout` on `ctx` (a context of layout.width ×
 * layout.height). `colours` from image-theme.js; `logo` a decoded picture
 * or null; `pictures` product id -> decoded picture.
 */
export function drawImagePage(ctx, layout, index, colours, { logo = null, pictures = new Map() } = {}) {
  const page = layout.pages[index];
  ctx.save();
  box(ctx, 0, 0, layout.width, layout.height, colours.page);
  header(ctx, layout, colours, logo);
  for (const item of page.items) {
    if (item.kind === 'category') category(ctx, layout, item, colours);
    else product(ctx, layout, item, colours, pictures.get(item.id) || null);
  }
  footer(ctx, layout, page, colours);
  ctx.restore();
}
