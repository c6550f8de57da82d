// What each price mode puts into the catalogue and the print, said in one
// line beside the mode's selector.

const PRICE_MODE_NOTES = {
  'sale-discount': 'کاتالوگ و چاپ، قیمت فروش و قیمت ویژه (اگر ثبت شده باشد) را نشان می‌دهند.',
  sale: 'کاتالوگ و چاپ فقط قیمت فروش را نشان می‌دهند.',
  wholesale: 'کاتالوگ و چاپ قیمت همکاری را نشان می‌دهند؛ کالایی که قیمت همکاری ندارد با قیمت فروش می‌آید.',
  consumer: 'کاتالوگ و چاپ قیمت مصرف‌کننده را نشان می‌دهند؛ کالایی که قیمت مصرف‌کننده ندارد با قیمت فروش می‌آید.',
  all: 'کاتالوگ و چاپ هر پنج قیمت را نشان می‌دهند، قیمت خرید هم: هر کسی که کاتالوگ را بگیرد قیمت خرید شما را می‌بیند.',
};

// Any other value publishes as the default mode does.
export function priceModeNote(mode) {
  return PRICE_MODE_NOTES[mode] || PRICE_MODE_NOTES['sale-discount'];
}

// Modes that show the purchase price to whoever receives the catalogue.
export function priceModeShowsPurchase(mode) {
  return mode === 'all';
}
