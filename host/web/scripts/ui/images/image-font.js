// The Persian font the images are drawn in, shipped inside the page (two
// weights of Vazirmatn as woff2, see THIRD-PARTY-NOTICES.md): the same
// letters on every machine. Loaded once, before the first image is laid out.

import regular from 'vazirmatn/fonts/webfonts/Vazirmatn-Regular.woff2';
import bold from 'vazirmatn/fonts/webfonts/Vazirmatn-Bold.woff2';
import { IMAGE_FONT } from '../../core/images/image-layout.js';

let loading = null;

export function loadImageFont() {
  if (!loading) {
    loading = Promise.all([[regular, '400'], [bold, '700']].map(async ([bytes, weight]) => {
      const face = new FontFace(IMAGE_FONT, bytes, { weight, style: 'normal' });
      await face.load();
      document.fonts.add(face);
    }));
    // A failed load may be tried again at the next opening.
    loading.catch(() => { loading = null; });
  }
  return loading;
}
