// A shop's own colour may be anything: which text stays readable on it, and
// how dark it must get to be read as text itself (contrast as WCAG counts it).

export const LIGHT_TEXT = '#fff';
export const DARK_TEXT = '#17242b';

// '#rgb' or '#rrggbb' to [r, g, b] in 0..255; null when it is no such colour.
export function colourChannels(colour) {
  const m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(String(colour || '').trim());
  if (!m) return null;
  const hex = m[1].length === 3 ? m[1].replace(/./g, '$&$&') : m[1];
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

function luminance([r, g, b]) {
  const lin = (c) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

export function contrastRatio(a, b) {
  const la = luminance(colourChannels(a));
  const lb = luminance(colourChannels(b));
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

/** The text colour (white or dark) that reads best on `background`. */
export function textColourOn(background) {
  if (!colourChannels(background)) return LIGHT_TEXT;
  return contrastRatio(LIGHT_TEXT, background) >= contrastRatio(DARK_TEXT, background) ? LIGHT_TEXT : DARK_TEXT;
}

function toHex(channels) {
  return '#' + channels.map((c) => Math.round(c).toString(16).padStart(2, '0')).join('');
}

/** `colour` over white at `alpha` (0..1), as the eye sees a tint of it. */
export function tintOf(colour, alpha) {
  const c = colourChannels(colour);
  return c ? toHex(c.map((v) => v * alpha + 255 * (1 - alpha))) : colour;
}

/**
 * `colour` as text on each of `backgrounds`: itself when it reaches `ratio`
 * on all of them, else the first shade of it towards black that does.
 */
export function readableInk(colour, backgrounds, ratio = 4.5) {
  const c = colourChannels(colour);
  if (!c) return colour;
  const reaches = (hex) => backgrounds.every((bg) => contrastRatio(hex, bg) >= ratio);
  if (reaches(colour)) return colour;
  for (let k = 0.95; k > 0; k -= 0.05) {
    const shade = toHex(c.map((v) => v * k));
    if (reaches(shade)) return shade;
  }
  return '#000000';
}
