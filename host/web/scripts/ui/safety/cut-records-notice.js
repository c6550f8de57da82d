// The notice, once per start-up, that some stored records held more than a
// record may (written before the bounds held): which products and fields,
// and where their whole text is kept.

import { showNotice, hideNotice } from '../app/notices.js';
import { fmt } from '../../core/text/format.js';
import { boundProblemsText } from '../../core/product/product-record.js';

const LISTED = 5;

function productsText(list) {
  const shown = list.slice(0, LISTED).map(({ name, cuts }) => '«' + name + '»: ' + boundProblemsText(cuts));
  if (list.length > LISTED) shown.push('و ' + fmt(list.length - LISTED) + ' کالای دیگر');
  return shown.join(' — ');
}

export function showCutRecordsNotice({ cut, kept }) {
  const text = cut
    ? fmt(cut.length) + ' کالا متنی بلندتر از حد مجاز داشت و کوتاه شد. متن کامل پیش از کوتاه شدن در نسخه ایمنی «پیش از کوتاه کردن متن‌های بلندتر از حد مجاز» نگه داشته شده است. ' + productsText(cut)
    : fmt(kept.length) + ' کالا متنی بلندتر از حد مجاز دارد. نسخه ایمنی ساخته نشد، پس متن آن‌ها دست نخورد؛ پیش از ویرایش آن‌ها یک پشتیبان بگیرید. ' + productsText(kept);
  showNotice('cut-records', text, [{ label: 'بستن', run: () => hideNotice('cut-records') }]);
}
