// The store settings record: what a shop that never opened the settings
// window has, and the record read from its stored text.

import { RIAL } from './money.js';

export const DEFAULT_COLOR = '#155e75';

export const DEFAULT_SETTINGS = Object.freeze({
  storeName: '',
  listNumber: 1,
  phone: '',
  website: '',
  whatsapp: '',
  instagram: '',
  channel: '',
  color: DEFAULT_COLOR,
  logoData: '',
  priceMode: 'sale-discount',
  theme: 'classic',
  currency: RIAL,
});
// The settings window also keeps `address` (shown on the price-list images
// beside the phone, and in the catalogue) and `telegram` (in the
// catalogue); a record without them, as every record stored before them
// and a first start's defaults are, has none.

// The theme colour as the page and the outputs use it (in CSS): a
// "#rrggbb" colour, or the default for anything else a stored or restored
// record may carry.
export function themeColor(color) {
  return typeof color === 'string' && /^#[0-9a-f]{6}$/i.test(color) ? color : DEFAULT_COLOR;
}

// The stored text as a settings record: defaults overlaid by whatever it
// carries. Text that does not parse, or is not a record, reads as nothing
// stored.
export function settingsFromText(text) {
  let stored = {};
  try {
    const parsed = JSON.parse(text || '{}');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) stored = parsed;
  } catch (e) {
    stored = {};
  }
  const record = { ...DEFAULT_SETTINGS, ...stored };
  record.color = themeColor(record.color);
  return record;
}
