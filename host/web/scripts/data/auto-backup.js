// Automatic backups to a folder the user chose once: a complete backup
// (products with pictures, categories, store settings, ad text) after
// changes, at most once every ten minutes, into one file per Solar Hijri
// day, and one file just before each operation that replaces data. Where the
// browser has no folder access, a reminder takes its place: the data changed
// and the last downloaded backup is more than seven days old.

import { announce } from './changes.js';
import { storedWholeData } from './whole-data.js';
import { completeBackupMembers, completeBackupHead } from '../core/safety/backup-file.js';
import { backupPieces } from '../core/safety/backup-pieces.js';
import { backupBlob } from './backup-write.js';
import { SETTINGS_KEY, settingsFromText } from './settings.js';
import { CATEGORY_KEY, AD_TEXT_KEY } from './storage.js';
import { faCollator, nowIso } from '../core/text/format.js';
import { errorText } from '../core/text/error-text.js';
import { productCategory } from '../core/product/product.js';
import { onWritten, writesAreAllowed } from './write-guard.js';
import {
  backupFolderSupported, keptBackupFolder, keepBackupFolder, pickBackupFolder, folderPermission,
  askFolderPermission, writeFolderFile, removeFolderFile, folderFiles,
} from './backup-folder.js';
import {
  AUTO_BACKUP_INTERVAL, dailyBackupName, beforeBackupName, autoBackupNameInfo, autoBackupNamesToRemove,
} from '../core/safety/auto-backup-plan.js';

// A burst of changes (typing, a row of edits) ends in one backup.
const SETTLE_TIME = 5000;
const REMINDER_AGE = 7 * 24 * 60 * 60 * 1000;
export const LAST_CHANGE_KEY = 'tovrelin_last_change_v1';
export const LAST_DOWNLOAD_KEY = 'tovrelin_last_backup_download_v1';
export const LAST_WRITE_KEY = 'tovrelin_last_auto_backup_v1';
const HEAD_BYTES = 4096;

const status = {
  supported: false,
  folder: null,        // the folder's handle
  permission: 'none',  // 'none' (no folder), 'granted', 'prompt' or 'denied'
  lastWrite: null,     // time of the last file written
  error: null,         // the last write's failure (Persian), until one succeeds
};
let lastWriteAt = 0;  // when the day's file was last written (kept across starts)
let timer = null;
// The views hear of a new status as a change { backupStatus }.
function changed() {
  announce({ backupStatus: status });
}

export function autoBackupStatus() {
  return status;
}

function canWrite() {
  return status.folder !== null && status.permission === 'granted' && writesAreAllowed();
}

// The categories a backup file lists: the saved ones and those in use, in
// Persian order, as the data backup writes them.
function backupCategories(savedText, products) {
  let saved = [];
  try {
    const parsed = JSON.parse(savedText || '[]');
    if (Array.isArray(parsed)) saved = parsed.map((c) => String(c).trim()).filter(Boolean);
  } catch (e) {
    saved = [];
  }
  const all = new Set(saved);
  for (const p of products) {
    const c = productCategory(p);
    if (c) all.add(c);
  }
  return [...all].sort(faCollator.compare);
}

// The file written in parts into a folder file's writable (a shop of any
// size is never one text): write(writable).
function backupFileWrite(whole, reason) {
  const members = completeBackupMembers({
    products: whole.products,
    categories: backupCategories(whole.local[CATEGORY_KEY], whole.products),
    createdAt: nowIso(),
    reason,
    settings: settingsFromText(whole.local[SETTINGS_KEY]),
    adText: whole.local[AD_TEXT_KEY] || '',
  });
  return (writable) => backupBlob(backupPieces(members.head, whole.products, members.tail), { into: writable });
}

async function trimFolder() {
  const names = (await folderFiles(status.folder, (name) => autoBackupNameInfo(name) !== null)).map((f) => f.name);
  for (const name of autoBackupNamesToRemove(names)) await removeFolderFile(status.folder, name);
}

async function writeFile(name, content) {
  try {
    await writeFolderFile(status.folder, name, content);
    await trimFolder();
    status.lastWrite = new Date();
    status.error = null;
  } catch (e) {
    status.error = errorText(e);
    status.permission = await folderPermission(status.folder);
  }
  changed();
}

// Writes today's file now (whole: the data as read for it, when at hand).
export async function writeDailyBackup(whole = null) {
  clearTimeout(timer);
  timer = null;
  if (!canWrite()) return;
  lastWriteAt = Date.now();
  try {
    localStorage.setItem(LAST_WRITE_KEY, String(lastWriteAt));
  } catch (e) { /* the next start then writes once more */ }
  const data = whole || await storedWholeData();
  // An empty store has nothing to keep, and its file would take the place
  // of the day's good one (after the browser's data were lost, say).
  if (!data.products.length) return;
  await writeFile(dailyBackupName(new Date()), backupFileWrite(data, null));
}

// Just before an operation replaces data: a file of its own (whole: the
// data as read for it, or null to read them here). Never fails the
// operation; a failure shows in the window.
export async function writeBeforeOperationBackup(whole, reason) {
  if (!canWrite()) return;
  let write;
  try {
    write = backupFileWrite(whole || await storedWholeData(), reason);
  } catch (e) {
    status.error = errorText(e);
    changed();
    return;
  }
  await writeFile(beforeBackupName(new Date(), reason), write);
}

function changedSinceLastWrite() {
  return Number(localStorage.getItem(LAST_CHANGE_KEY)) > lastWriteAt;
}

function scheduleBackup() {
  if (!canWrite() || timer) return;
  const due = Math.max(Date.now() + SETTLE_TIME, lastWriteAt + AUTO_BACKUP_INTERVAL);
  timer = setTimeout(() => { writeDailyBackup(); }, due - Date.now());
}

function noteChange() {
  try {
    localStorage.setItem(LAST_CHANGE_KEY, String(Date.now()));
  } catch (e) { /* the reminder then waits for the next change */ }
  scheduleBackup();
}

// From now on, changes lead to backups.
export function wireAutoBackup() {
  status.supported = backupFolderSupported();
  onWritten(noteChange);
}

// The kept folder's handle, read now (null without one): start-up starts
// this read beside the data's, so that the two waits overlap.
export function readKeptFolder() {
  return status.supported ? keptBackupFolder() : Promise.resolve(null);
}

// Looks up the kept folder and its permission (at start-up, and whenever
// this window takes the data over: another window may have chosen one).
export async function lookUpBackupFolder(kept = readKeptFolder()) {
  if (!status.supported) return;
  status.folder = await kept;
  status.permission = status.folder ? await folderPermission(status.folder) : 'none';
  lastWriteAt = Number(localStorage.getItem(LAST_WRITE_KEY)) || 0;
  changed();
  // Changes the last window (or the last opening) did not live to back up.
  if (changedSinceLastWrite()) scheduleBackup();
}

// The day's file written again now, after the user mended the folder.
export function retryAutoBackup() {
  return writeDailyBackup();
}

// The user chose a folder (a click): it is kept, and a backup is written at once.
export async function chooseBackupFolder() {
  const handle = await pickBackupFolder();
  if (!handle) return false;
  await keepBackupFolder(handle);
  status.folder = handle;
  status.permission = await folderPermission(handle);
  status.error = null;
  changed();
  await writeDailyBackup();
  return true;
}

// The browser asks for the permission again (a click).
export async function grantBackupFolder() {
  if (!status.folder) return false;
  status.permission = await askFolderPermission(status.folder);
  changed();
  if (status.permission === 'granted' && changedSinceLastWrite()) await writeDailyBackup();
  return status.permission === 'granted';
}

// The folder's backup files, newest first: [{ name, kind, reason, createdAt, productCount, size }],
// and their total size.
export async function autoBackupFiles() {
  const files = await folderFiles(status.folder, (name) => autoBackupNameInfo(name) !== null);
  const list = [];
  for (const f of files) {
    const info = autoBackupNameInfo(f.name);
    const head = completeBackupHead(await f.file.slice(0, HEAD_BYTES).text());
    list.push({ name: f.name, kind: info.kind, reason: info.reason, order: info.order, createdAt: head.createdAt, productCount: head.productCount, size: f.size });
  }
  list.sort((a, b) => String(b.createdAt || b.order).localeCompare(String(a.createdAt || a.order)));
  return { files: list, size: list.reduce((n, f) => n + f.size, 0) };
}

export async function readAutoBackupFile(name) {
  const handle = await status.folder.getFileHandle(name);
  return handle.getFile();
}

export function noteBackupDownloaded() {
  try {
    localStorage.setItem(LAST_DOWNLOAD_KEY, String(Date.now()));
  } catch (e) { /* the reminder may come early */ }
}

// Without folder access: whether to remind the user to download a backup.
// The first look starts the seven days.
export function backupReminderDue() {
  if (status.supported) return false;
  const downloaded = Number(localStorage.getItem(LAST_DOWNLOAD_KEY));
  if (!downloaded) {
    noteBackupDownloaded();
    return false;
  }
  const changedAt = Number(localStorage.getItem(LAST_CHANGE_KEY)) || 0;
  return changedAt > downloaded && Date.now() - downloaded > REMINDER_AGE;
}
