// The folder the automatic backups go to (File System Access API): its
// handle kept in a database of its own, the browser's permission for it, and
// reading and writing its files.

import { guardWrite } from './write-guard.js';
import { openDatabase, inTransaction } from './idb.js';

const DB_NAME = 'tovrelin_backup_folder';
const STORE = 'folder';
const KEY = 'folder';

export function backupFolderSupported() {
  return typeof window !== 'undefined' && typeof window.showDirectoryPicker === 'function';
}

function openFolderDB() {
  return openDatabase(DB_NAME, 1, (db) => {
    if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE);
  });
}

function folderRequest(mode, make) {
  let req;
  return inTransaction(openFolderDB, STORE, mode, (tx) => { req = make(tx.objectStore(STORE)); }, () => req.result);
}

// The kept folder handle, or null (none chosen, or the browser's data gone).
export async function keptBackupFolder() {
  try {
    return (await folderRequest('readonly', (store) => store.get(KEY))) || null;
  } catch (e) {
    return null;
  }
}

export function keepBackupFolder(handle) {
  return guardWrite(() => folderRequest('readwrite', (store) => store.put(handle, KEY)), { quiet: true });
}

// Asks the user for a folder (needs a click); resolves with its handle, or
// null when the user closed the picker.
export async function pickBackupFolder() {
  try {
    return await window.showDirectoryPicker({ id: 'tovrelin-backup', mode: 'readwrite' });
  } catch (e) {
    if (e && e.name === 'AbortError') return null;
    throw e;
  }
}

// 'granted', 'prompt' or 'denied'.
export async function folderPermission(handle) {
  try {
    return await handle.queryPermission({ mode: 'readwrite' });
  } catch (e) {
    return 'denied';
  }
}

// Asks the browser for the permission again (needs a click).
export async function askFolderPermission(handle) {
  try {
    return await handle.requestPermission({ mode: 'readwrite' });
  } catch (e) {
    return 'denied';
  }
}

// Writes a whole file: a text, or write(writable) that writes it in parts;
// the browser puts it in place only once it is complete.
export function writeFolderFile(handle, name, text) {
  return guardWrite(async () => {
    const file = await handle.getFileHandle(name, { create: true });
    const writable = await file.createWritable();
    try {
      if (typeof text === 'function') await text(writable);
      else await writable.write(new Blob([text], { type: 'application/json' }));
      await writable.close();
    } catch (e) {
      try { await writable.abort(); } catch (_) { /* already closed */ }
      throw e;
    }
  }, { quiet: true });
}

export function removeFolderFile(handle, name) {
  return guardWrite(() => handle.removeEntry(name), { quiet: true });
}

// The folder's files whose names `wanted` accepts: [{ name, size, file }].
export async function folderFiles(handle, wanted) {
  const files = [];
  for await (const entry of handle.values()) {
    if (entry.kind !== 'file' || !wanted(entry.name)) continue;
    const file = await entry.getFile();
    files.push({ name: entry.name, size: file.size, file });
  }
  return files;
}
