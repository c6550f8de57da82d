// Why a safety copy or a pre-operation backup was made: a code kept with it
// (and in the backup file's name) and the words the windows show.

export const SAFETY_REASON_WORDS = {
  import: 'ورود از Excel',
  'import-undo': 'بازگرداندن ورود از Excel',
  restore: 'بازیابی اطلاعات',
  clear: 'پاک کردن همه',
  'group-price': 'تغییر گروهی قیمت',
  reprice: 'به‌روزرسانی قیمت‌ها',
  'group-move': 'انتقال گروهی به دسته‌بندی',
  'group-status': 'تغییر گروهی وضعیت',
  'group-delete': 'حذف گروهی کالاها',
  'copy-restore': 'بازگردانی نسخه ایمنی',
  'auto-restore': 'بازیابی از پشتیبان خودکار',
  'cut-records': 'کوتاه کردن متن‌های بلندتر از حد مجاز',
};

// "before <the operation>", as the copies window lists it.
export function safetyReasonText(code) {
  const words = SAFETY_REASON_WORDS[code];
  return words ? 'پیش از ' + words : 'پیش از تغییر اطلاعات';
}
