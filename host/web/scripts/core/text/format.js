// Small text helpers shared by every view and output: escaping for markup,
// Persian number display, times, and what a product record shows as.

const ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function esc(s) {
  if (s == null) return '';
  return String(s).replace(/[&<>"']/g, (ch) => ESC_MAP[ch]);
}

const faNumber = new Intl.NumberFormat('fa-IR');

export function fmt(n) {
  if (n == null || n === '' || n === 0) return faNumber.format(0);
  return faNumber.format(Number(n));
}

export const faCollator = new Intl.Collator('fa');

export function nowIso() {
  return new Date().toISOString();
}
