// Where a category chosen in an open editor stands after another window
// changed the category list: still there, renamed (the editor follows the
// new name), or removed (the save asks first). Never a silent fallback to
// another category.

/**
 * chosen  the category the editor shows
 * before  { names, ids }: the category names, and the ids of the products
 *         in `chosen`, as the editor last saw them
 * now     { names, categoryOf(id) }: the names now, and a product's
 *         category now (undefined when it is gone)
 * Returns { name, removed }: the name to show; removed when `chosen` went
 * and no rename explains it.
 */
export function followCategory(chosen, before, now) {
  if (!chosen || now.names.includes(chosen)) return { name: chosen, removed: false };
  // Its products moved together to one name that is new: a rename.
  const movedTo = new Set();
  for (const id of before.ids) {
    const category = now.categoryOf(id);
    if (category !== undefined) movedTo.add(category);
  }
  if (movedTo.size === 1) {
    const [name] = movedTo;
    if (name && !before.names.includes(name) && now.names.includes(name)) return { name, removed: false };
  }
  // A category without products: one name went, one came.
  if (movedTo.size === 0) {
    const gone = before.names.filter((n) => !now.names.includes(n));
    const added = now.names.filter((n) => !before.names.includes(n));
    if (gone.length === 1 && gone[0] === chosen && added.length === 1) return { name: added[0], removed: false };
  }
  return { name: chosen, removed: true };
}
