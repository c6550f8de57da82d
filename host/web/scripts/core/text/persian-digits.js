// Numbers written for the user: Persian digits, grouped as fa-IR groups them.

export function toPersianDigits(s) {
  return String(s).replace(/[0-9]/g, (d) => String.fromCharCode(0x06F0 + Number(d)));
}

// Whole numbers grouped by thousands with the Arabic thousands separator.
export function persianNumber(n) {
  const [whole, fraction] = String(n).split('.');
  const sign = whole.startsWith('-') ? '-' : '';
  const digits = sign ? whole.slice(1) : whole;
  const grouped = digits.replace(/\B(?=(\d{3})+(?!\d))/g, '\u066C');
  return toPersianDigits(sign + grouped + (fraction ? '\u066B' + fraction : ''));
}
