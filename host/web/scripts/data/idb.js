// IndexedDB as the page's three databases use it (the shop's data, the
// safety copies, the backup folder's handle): one connection per operation,
// so nothing stays open that could block a version change or a deletion.

// Opens `name` at `version`; `upgrade(db, event, request)` makes its stores.
export function openDatabase(name, version, upgrade) {
  return new Promise((resolve, reject) => {
    let req;
    try {
      req = indexedDB.open(name, version);
    } catch (e) {
      reject(e);
      return;
    }
    req.onupgradeneeded = (ev) => upgrade(req.result, ev, req);
    req.onsuccess = () => {
      const db = req.result;
      db.onversionchange = () => db.close();
      resolve(db);
    };
    req.onerror = () => reject(req.error);
  });
}

// Runs fill(tx) in one transaction over the named stores of the database
// `open()` gives; resolves with result() once the transaction has completed,
// rejects with the first error. Whatever fill throws (a record the store
// refuses: no valid key, not cloneable) aborts the whole transaction, so the
// previous content stays. `options` go to the transaction (its durability).
export async function inTransaction(open, names, mode, fill, result = () => undefined, options = undefined) {
  const db = await open();
  return new Promise((resolve, reject) => {
    let tx;
    try {
      tx = db.transaction(names, mode, options);
    } catch (e) {
      db.close();
      reject(e);
      return;
    }
    let failure = null;
    tx.oncomplete = () => { db.close(); resolve(result()); };
    tx.onerror = (ev) => { failure = failure || (ev.target && ev.target.error) || tx.error; };
    tx.onabort = () => { db.close(); reject(failure || tx.error || new Error('transaction aborted')); };
    try {
      fill(tx);
    } catch (e) {
      failure = e;
      try { tx.abort(); } catch (_) { /* already finished */ }
    }
  });
}
