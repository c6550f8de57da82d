// What a label may show, each chosen with a tick box, and the first choice.

export const LABEL_FIELDS = Object.freeze([
  { key: 'store', label: 'نام فروشگاه' },
  { key: 'name', label: 'نام کالا' },
  { key: 'category', label: 'دسته‌بندی' },
  { key: 'price', label: 'قیمت فروش' },
  { key: 'status', label: 'وضعیت موجودی' },
  { key: 'date', label: 'تاریخ' },
  { key: 'barcode', label: 'بارکد کد کالا' },
  { key: 'qr', label: 'کد QR لینک کالا' },
]);

export const DEFAULT_LABEL_FIELDS = Object.freeze({
  store: false, name: true, category: false, price: true, status: false, date: false, barcode: true, qr: false,
});
