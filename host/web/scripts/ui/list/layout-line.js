// The line above the list when the search was read on the other keyboard
// layout: "نتیجه برای «…»" with the converted text; a click puts that text
// in the search box.

function layoutLine() {
  let line = document.getElementById('layoutLine');
  if (line) return line;
  line = document.createElement('button');
  line.type = 'button';
  line.id = 'layoutLine';
  line.className = 'layout-line';
  line.hidden = true;
  line.addEventListener('click', () => {
    const box = document.getElementById('q');
    box.value = line.dataset.text;
    box.dispatchEvent(new Event('input', { bubbles: true }));
    box.focus();
  });
  const table = document.querySelector('.table-box');
  table.parentNode.insertBefore(line, table);
  return line;
}

export function showLayoutLine(converted) {
  const line = document.getElementById('layoutLine');
  if (!converted && (!line || line.hidden)) return;
  const shown = layoutLine();
  shown.hidden = !converted;
  shown.dataset.text = converted || '';
  shown.textContent = converted ? `نتیجه برای «${converted}»` : '';
  shown.setAttribute('aria-label', converted ? `نتیجه برای «${converted}»؛ گذاشتن این متن در جست‌وجو` : '');
}
