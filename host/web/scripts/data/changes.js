// The one place that hears of every change of the shop's data and tells the
// views. An operation of data/ changes memory and storage together, then
// announces once what it touched; the list, the category selectors, the
// counters, the selection bar and the "last change" line redraw by listening,
// so no operation needs to know who shows what.
//
// A change is an object with any of these:
//   products    records were added, changed or removed
//   removed     ids of records that went (their pictures and pending saves go with them)
//   categories  the category list changed
//   settings    the store settings changed
//   description the id of a product whose description alone was written
//   held        the id of a product whose description, typed while another
//               window held the data, waits here unsaved (null: all of them
//               were queued for their save)
//   replaced    the whole data were read or replaced (start-up, another
//               window's change, a restore, clearing)
//   thumbs      thumbnails that were missing have been made
//   failed      a write failed and memory went back to what is stored

const listeners = [];

export function onDataChange(listener) {
  listeners.push(listener);
}

// Tells every listener; one listener's trouble does not keep the others from
// hearing, nor does it undo the change, which is already stored.
export function announce(change) {
  for (const listener of listeners) {
    try {
      listener(change);
    } catch (e) {
      console.error(e);
    }
  }
}
