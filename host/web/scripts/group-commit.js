// Applying a change to many products at once: a safety copy first, then
// memory and one database write, then a notice that offers to undo it. Only
// the latest group change can be undone, until the page is closed.

import { products, setProducts } from './store.js';
import { saveChanges, saveRemovals } from './storage.js';
import { applyPatches, undoPatches } from './group-change.js';
import { takeSafetyCopy } from './safety-copies.js';
import { showLastChange } from './chrome.js';
import { apply, fillCats, cancelDescriptionSave } from './list.js';
import { releasePicture } from './list-pictures.js';
import { showNotice, hideNotice } from './notices.js';
import { clearSelection } from './selection.js';
import { showSelectionCount } from './selection-bar.js';
import { errorText } from './error-text.js';

// { patches } or { removed: [{ p, at }] }, with the notice's text.
let lastGroupChange = null;


function refreshList() {
  fillCats();
  apply();
}

// The safety copy of the whole data; false (after saying why) when none was
// taken and the user chose not to go on without one.
async function passSafetyPoint(reason) {
  try {
    await takeSafetyCopy(reason);
    return true;
  } catch (e) {
    alert('تغییر گروهی انجام نشد: ' + errorText(e));
    return false;
  }
}

function offerUndo(change) {
  lastGroupChange = change;
  showNotice('undo', change.message, [{ label: 'بازگرداندن', run: undoLastGroupChange }]);
}

function afterGroupChange(change) {
  clearSelection();
  showSelectionCount();
  refreshList();
  showLastChange();
  offerUndo(change);
}

// Applies the patches and writes their products in one write; resolves
// with whether it did.
export async function commitPatches(patches, reason, message) {
  if (!(await passSafetyPoint(reason))) return false;
  applyPatches(patches);
  try {
    await saveChanges(patches.map((patch) => patch.p));
  } catch (e) {
    undoPatches(patches);
    refreshList();
    alert('خطا در ذخیره تغییر گروهی: ' + errorText(e));
    return false;
  }
  afterGroupChange({ patches, message });
  return true;
}

// Removes the products from the list and the database in one write.
export async function commitRemovals(list, reason, message) {
  if (!(await passSafetyPoint(reason))) return false;
  const going = new Set(list);
  const previous = products;
  const removed = [];
  previous.forEach((p, at) => {
    if (going.has(p)) removed.push({ p, at });
  });
  setProducts(previous.filter((p) => !going.has(p)));
  try {
    await saveRemovals(removed.map(({ p }) => p.id));
  } catch (e) {
    setProducts(previous);
    refreshList();
    alert('خطا در حذف کالاها: ' + errorText(e));
    return false;
  }
  // A description save still pending would write a removed product back.
  for (const { p } of removed) {
    cancelDescriptionSave(p.id);
    releasePicture(p.id);
  }
  afterGroupChange({ removed, message });
  return true;
}

// Puts removed products back where they stood. One whose id was given to a
// new product meanwhile comes back under a new id rather than replace it.
function putBackRemoved(removed) {
  const list = products.slice();
  const ids = new Set(list.map((p) => p.id));
  let largest = list.reduce((max, p) => Math.max(max, Number(p.id) || 0), 0);
  for (const { p } of removed) largest = Math.max(largest, Number(p.id) || 0);
  const back = [];
  for (const { p, at } of removed) {
    if (ids.has(p.id)) p.id = ++largest;
    ids.add(p.id);
    list.splice(Math.min(at, list.length), 0, p);
    back.push(p);
  }
  return { list, back };
}

async function undoRemovals(change) {
  const previous = products;
  const { list, back } = putBackRemoved(change.removed);
  setProducts(list);
  try {
    await saveChanges(back);
  } catch (e) {
    setProducts(previous);
    return { failure: e };
  }
  return { count: back.length };
}

async function undoFieldChanges(change) {
  const live = new Set(products);
  const { changed, reverse } = undoPatches(change.patches, (p) => live.has(p));
  try {
    await saveChanges(changed);
  } catch (e) {
    undoPatches(reverse);
    return { failure: e };
  }
  return { count: changed.length };
}

export async function undoLastGroupChange() {
  const change = lastGroupChange;
  if (!change) return;
  lastGroupChange = null;
  const { failure, count } = change.removed ? await undoRemovals(change) : await undoFieldChanges(change);
  refreshList();
  if (failure) {
    lastGroupChange = change;
    alert('خطا در بازگرداندن تغییر: ' + errorText(failure));
    return;
  }
  if (count) showLastChange();
  // After a restore or clearing, the products it changed may be gone.
  const said = count ? 'تغییر بازگردانده شد.' : 'کالاهای این تغییر دیگر در لیست نیستند؛ چیزی بازگردانده نشد.';
  showNotice('undo', said, [{ label: 'بستن', run: () => hideNotice('undo') }]);
}
