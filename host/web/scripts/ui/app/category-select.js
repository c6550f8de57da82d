// A category select filled with the category names, keeping its choice
// when the name is still there.

import { esc } from '../../core/text/format.js';

export function fillCategorySelect(select, names, keepValue, firstOption = '') {
  select.innerHTML = firstOption + names.map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
  if (names.includes(keepValue)) select.value = keepValue;
  else select.selectedIndex = 0;
}
