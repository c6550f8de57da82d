// The print window's own bar: one button that opens the browser's print
// dialog (where "Save as PDF" is). It is shown on screen only, so what
// prints, and a PDF of it, stay as the catalogue has them.

export const PRINT_BUTTON_TEXT = 'چاپ / ذخیره PDF';

const PRINT_BAR_CSS = '.print-bar{position:sticky;top:0;z-index:5;display:flex;justify-content:center;padding:8px;'
  + 'background:#eef4f6;border-bottom:1px solid #d5e0e4;font-family:Tahoma,Arial,sans-serif}'
  + '.print-bar button{font:inherit;font-size:14px;padding:8px 18px;border:0;border-radius:8px;background:#155e75;color:#fff;cursor:pointer}'
  + '.print-bar button:focus-visible{outline:3px solid #f5c26b;outline-offset:2px}'
  + '@media print{.print-bar{display:none!important}}';

// Adds the bar to the print window's document, its button focused so that
// Enter prints at once.
export function addPrintBar(win) {
  const doc = win.document;
  const style = doc.createElement('style');
  style.textContent = PRINT_BAR_CSS;
  doc.head.appendChild(style);
  const bar = doc.createElement('div');
  bar.className = 'print-bar';
  const button = doc.createElement('button');
  button.type = 'button';
  button.textContent = PRINT_BUTTON_TEXT;
  button.addEventListener('click', () => win.print());
  bar.appendChild(button);
  doc.body.prepend(bar);
  button.focus();
}
