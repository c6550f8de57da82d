// On a start-up with no products: what may have happened and the ways back
// (the automatic-backup folder, a backup file), and, when the page runs on
// another address than the usual one, that the usual address keeps its own
// data. It goes once the list has products.

import { products } from './store.js';
import { autoBackupStatus } from './auto-backup.js';
import { openAutoBackupWindow, listAutoBackupFiles } from './auto-backup-window.js';
import { otherAddressText } from './home-address.js';
import { onWritten } from './write-guard.js';

function noticeEl(id) {
  return document.getElementById(id);
}

export function hideEmptyStoreNotice() {
  noticeEl('emptyStoreNotice').hidden = true;
}

// After the start-up's read.
export function showEmptyStoreNoticeIfEmpty() {
  if (products.length) return;
  const address = otherAddressText(location.protocol, location.port);
  noticeEl('emptyStoreAddress').hidden = !address;
  noticeEl('emptyStoreAddress').textContent = address || '';
  noticeEl('emptyRestoreFolder').hidden = !autoBackupStatus().supported;
  noticeEl('emptyStoreNotice').hidden = false;
}

export function wireEmptyStoreNotice() {
  noticeEl('emptyStoreClose').addEventListener('click', hideEmptyStoreNotice);
  noticeEl('emptyRestoreFolder').addEventListener('click', () => {
    openAutoBackupWindow();
    listAutoBackupFiles();
  });
  // A write that brought products: the page shows them once the writer's
  // own steps have run.
  onWritten(() => setTimeout(() => {
    if (products.length) hideEmptyStoreNotice();
  }, 0));
}
