// Who an export package is for, and what its backup then holds. A package
// for a customer carries what its catalogue shows and nothing more: the
// shop's purchase and partner prices, its other records and its own
// settings stay home. A package for the shop itself (or its other
// computer) carries everything.

export const FOR_CUSTOMER = 'customer';
export const FOR_SHOP = 'shop';

// The fields of a record a catalogue shows besides its prices. Named one by
// one, so that a field added to the record later stays out until it is
// meant to go out.
const SHOWN_FIELDS = ['id', 'sku', 'barcode', 'name', 'description', 'category', 'status', 'url', 'imageData'];

// The settings a customer sees in the catalogue (heading, contacts, look,
// unit and which prices).
const SHOWN_SETTINGS = ['storeName', 'listNumber', 'phone', 'address', 'website', 'whatsapp', 'telegram', 'instagram',
  'channel', 'color', 'logoData', 'priceMode', 'theme', 'currency'];

function present(v) {
  return Number(v) > 0;
}

// The price fields whose amounts the catalogue shows for one product in
// the given mode (the lines of priceColumns that are not dropped).
export function shownPriceFields(p, priceMode) {
  const orSale = (field) => (present(p[field]) ? [field] : ['price']);
  let fields;
  switch (priceMode) {
    case 'sale': fields = ['price']; break;
    case 'wholesale': fields = orSale('wholesalePrice'); break;
    case 'consumer': fields = orSale('consumerPrice'); break;
    case 'all': fields = ['purchasePrice', 'price', 'wholesalePrice', 'consumerPrice', 'discountPrice']; break;
    default: fields = ['price', 'discountPrice'];
  }
  return fields.filter((field) => present(p[field]));
}

function picked(record, keys) {
  const out = {};
  for (const key of keys) if (record[key] !== undefined) out[key] = record[key];
  return out;
}

export function customerProduct(p, priceMode) {
  const out = picked(p, SHOWN_FIELDS);
  for (const field of shownPriceFields(p, priceMode)) out[field] = p[field];
  return out;
}

export function customerSettings(s) {
  return picked(s, SHOWN_SETTINGS);
}

/**
 * What a package's backup holds for its audience. `whole` is the shop's
 * data { settings, categories, products, adText }; `shown` the products its
 * catalogue shows. For the shop: the whole. For a customer: the shown
 * products as the catalogue shows them, their categories only, the
 * catalogue's settings and the ad text it prints.
 */
export function packageBackupData(audience, whole, shown) {
  if (audience !== FOR_CUSTOMER) return whole;
  const mode = whole.settings.priceMode;
  const products = shown.map((p) => customerProduct(p, mode));
  // The shop's own order of its categories, those the shown products use.
  const used = new Set(products.map((p) => (p.category == null ? '' : String(p.category).trim())));
  const categories = whole.categories.filter((c) => used.has(c));
  for (const c of used) if (c !== '' && !categories.includes(c)) categories.push(c);
  return { settings: customerSettings(whole.settings), categories, products, adText: whole.adText };
}

const OPENING = 'فایل catalog را با Chrome یا Edge باز کنید. جست‌وجو و لینک‌ها داخل کاتالوگ فعال هستند. برای چاپ PDF، داخل کاتالوگ دکمه چاپ را بزنید و Save as PDF را انتخاب کنید.';

const SHOWN_PRICE_WORDS = {
  'sale-discount': 'قیمت فروش و قیمت ویژه',
  sale: 'قیمت فروش',
  wholesale: 'قیمت همکاری (یا قیمت فروش کالایی که قیمت همکاری ندارد)',
  consumer: 'قیمت مصرف‌کننده (یا قیمت فروش کالایی که قیمت مصرف‌کننده ندارد)',
  all: 'هر پنج قیمت، قیمت خرید هم',
};

// The guide inside the package: who it is for and what it holds, then how
// to open the catalogue.
export function packageGuideText(audience, priceMode) {
  if (audience === FOR_CUSTOMER) {
    const prices = SHOWN_PRICE_WORDS[priceMode] || SHOWN_PRICE_WORDS['sale-discount'];
    return 'این بسته برای مشتری است. در آن کاتالوگ هست و فایل backup.json که فقط همان کالاها، همان قیمت‌ها ('
      + prices + ') و همان نام و نشانی و راه‌های تماس فروشگاه را دارد که کاتالوگ نشان می‌دهد؛ '
      + (priceMode === 'all' ? '' : 'قیمت خرید و قیمت‌های دیگر و ')
      + 'تنظیمات داخلی فروشگاه در آن نیست.\n' + OPENING;
  }
  return 'این بسته برای خود فروشگاه است (نگه‌داری، یا بردن به رایانه دیگر)، نه برای مشتری: فایل backup.json همه کالاها را با هر پنج قیمت، قیمت خرید و قیمت همکاری هم، و همه تنظیمات فروشگاه دارد. آن را برای مشتری نفرستید؛ برای مشتری بسته «برای مشتری» را بسازید.\n'
    + OPENING;
}
