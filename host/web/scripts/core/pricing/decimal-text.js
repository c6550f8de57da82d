// Decimal text shown in Persian: Persian digits, the Persian decimal
// separator, and (when asked) the thousands grouped, without ever passing
// through a binary number.

const PERSIAN = '۰۱۲۳۴۵۶۷۸۹';

function persianDigits(s) {
  return s.replace(/[0-9]/g, (d) => PERSIAN[d.charCodeAt(0) - 48]);
}

export function persianDecimal(text, grouped = false) {
  const s = String(text);
  const negative = s.startsWith('-');
  let [whole, fraction] = (negative ? s.slice(1) : s).split('.');
  if (grouped) whole = whole.replace(/\B(?=(\d{3})+$)/g, '٬');
  return (negative ? '−' : '') + persianDigits(whole) + (fraction ? '٫' + persianDigits(fraction) : '');
}
