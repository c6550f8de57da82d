// The toolbar's menus (<details class="menu">): opened by click, Enter or
// Space on their button; an action taken, Escape, or a click or the focus
// elsewhere closes them. One is open at a time.

// The menus are in the page's markup from the start; found once, since a
// look through the whole document at every click and focus change costs
// milliseconds once the list holds thousands of rows.
let menus = [];

function openMenus() {
  return menus.filter((menu) => menu.open);
}

function closeMenu(menu, focusButton) {
  menu.open = false;
  if (focusButton) menu.querySelector('summary').focus();
}

export function wireMenus() {
  menus = [...document.querySelectorAll('details.menu')];
  document.addEventListener('toggle', (ev) => {
    const menu = ev.target;
    if (!(menu instanceof HTMLDetailsElement) || !menu.classList.contains('menu') || !menu.open) return;
    for (const other of openMenus()) if (other !== menu) closeMenu(other, false);
  }, true);
  document.addEventListener('click', (ev) => {
    const target = ev.target instanceof Element ? ev.target : null;
    for (const menu of openMenus()) {
      const inside = target && menu.contains(target);
      if (inside && !(target.closest('button') && !target.closest('summary'))) continue;
      // An action taken: the focus, unless a window took it, goes back to
      // the menu's button rather than to a button no longer shown.
      closeMenu(menu, inside && menu.contains(document.activeElement));
    }
  });
  document.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Escape') return;
    const menu = openMenus().find((m) => m.contains(document.activeElement));
    if (!menu) return;
    ev.preventDefault();
    closeMenu(menu, true);
  });
  document.addEventListener('focusin', (ev) => {
    for (const menu of openMenus()) if (!menu.contains(ev.target)) closeMenu(menu, false);
  });
}
