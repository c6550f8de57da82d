// What a spreadsheet file may hold before it is refused, and the Persian
// sentences that say why a file could not be read. A refusal is an Error
// whose message is the sentence and whose code names the case.

import { persianNumber } from '../text/persian-digits.js';

export const LIMITS = Object.freeze({
  // Bytes a file's parts may inflate to, all parts together.
  maxInflatedBytes: 200 * 1024 * 1024,
  maxRows: 200000,
  // Excel's last column, XFD.
  maxColumns: 16384,
  // Excel's own limit for one cell; longer text is cut, not refused.
  maxCellChars: 32767,
  // Kept cells of one sheet, repeated ones counted each time: 200,000
  // rows of 25 columns.
  maxCells: 5000000,
  // Text of one sheet, all its cells together, repeats and shared strings
  // counted each time they are used: a few long descriptions are fine,
  // thousands of rows of one 32,767-character text are not.
  maxSheetChars: 50000000,
});

export function limitsWith(overrides) {
  return overrides ? { ...LIMITS, ...overrides } : LIMITS;
}

const SAVE_AS_XLSX = 'آن را در Excel یا LibreOffice با قالب xlsx ذخیره کنید و دوباره وارد کنید.';

const MESSAGES = {
  xls: () => 'این فایل با قالب قدیمی Excel (xls) است. ' + SAVE_AS_XLSX,
  encrypted: () => 'این فایل با گذرواژه قفل شده است. گذرواژه را در Excel یا LibreOffice بردارید، فایل را با قالب xlsx ذخیره کنید و دوباره وارد کنید.',
  xlsb: () => 'این فایل با قالب دودویی Excel (xlsb) است. ' + SAVE_AS_XLSX,
  notSpreadsheet: () => 'این فایل جدول Excel، LibreOffice یا CSV نیست. فایل فهرست کالا را با قالب xlsx، ods یا csv ذخیره کنید و دوباره وارد کنید.',
  broken: () => 'این فایل خراب است یا کامل ذخیره نشده است. ' + SAVE_AS_XLSX,
  tooBig: (limits) => 'این فایل پس از باز شدن بیش از ' + persianNumber(Math.round(limits.maxInflatedBytes / 1048576))
    + ' مگابایت است و خوانده نشد. فهرست کالا را در چند فایل کوچک‌تر وارد کنید.',
  tooManyRows: (limits) => 'این فایل بیش از ' + persianNumber(limits.maxRows)
    + ' ردیف دارد و خوانده نشد. فهرست کالا را در چند فایل کوچک‌تر وارد کنید.',
  tooManyCells: (limits) => 'این فایل بیش از ' + persianNumber(limits.maxCells)
    + ' خانهٔ پر در یک شیت دارد و خوانده نشد. فهرست کالا را در چند فایل کوچک‌تر وارد کنید.',
  tooMuchText: (limits) => 'متن خانه‌های یک شیت این فایل روی هم بیش از ' + persianNumber(Math.round(limits.maxSheetChars / 1e6))
    + ' میلیون نویسه است و فایل خوانده نشد. متن‌های بلند تکراری (مثلاً توضیحات) را کوتاه کنید یا فهرست را در چند فایل کوچک‌تر وارد کنید.',
  farColumn: () => 'در این فایل خانه‌ای بیرون از آخرین ستون Excel (XFD) هست و فایل خوانده نشد. ' + SAVE_AS_XLSX,
};

export function sheetError(code, limits = LIMITS) {
  const error = new Error(MESSAGES[code](limits));
  error.code = code;
  return error;
}
