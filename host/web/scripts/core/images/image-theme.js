// The images' colours from the catalogue's theme and the shop's colour: the
// same accent, the same readable ink on it and on its tint.

import { themeColor } from '../product/store-settings.js';
import { accentColours } from '../outputs/catalog-markup.js';
import { tintOf } from '../text/colour-contrast.js';

export function imageColours(settings) {
  const { accent, ink, on } = accentColours(themeColor(settings.color));
  const theme = settings.theme === 'modern' || settings.theme === 'compact' ? settings.theme : 'classic';
  const base = {
    theme, accent, ink, on,
    page: '#ffffff', text: '#17242b', muted: '#5b6b73', line: '#dce5e9',
    grey: '#8a969c', old: '#6b7780',
  };
  if (theme === 'modern') {
    return { ...base, page: '#f3f7f9', headerFill: accent, headerText: on, categoryFill: accent, categoryText: on, rowFill: '#ffffff' };
  }
  if (theme === 'compact') {
    return { ...base, headerFill: '#ffffff', headerText: '#111111', categoryFill: '#f3f3f3', categoryText: ink, rowFill: null };
  }
  return { ...base, headerFill: '#ffffff', headerText: '#17242b', categoryFill: tintOf(accent, 0x22 / 255), categoryText: ink, rowFill: null };
}
