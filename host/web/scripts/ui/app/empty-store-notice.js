// On a start-up with no products: what may have happened and the ways back
// (the automatic-backup folder, a backup file), and, when the page runs on
// another address than the usual one, that the usual address keeps its own
// data. It goes once the list has products.

import { products } from '../../data/store.js';
import { autoBackupStatus } from '../../data/auto-backup.js';
import { openAutoBackupWindow, listAutoBackupFiles } from '../safety/auto-backup-window.js';
import { otherAddressText } from '../../core/app/home-address.js';
import { earlierDataTraces } from '../../data/earlier-data.js';

function noticeEl(id) {
  return document.getElementById(id);
}

export function hideEmptyStoreNotice() {
  noticeEl('emptyStoreNotice').hidden = true;
}

// After the start-up's read.
export function showEmptyStoreNoticeIfEmpty(hadData = earlierDataTraces()) {
  if (products.length) return;
  const address = otherAddressText(location.protocol, location.port);
  noticeEl('emptyStoreAddress').hidden = !address;
  noticeEl('emptyStoreAddress').textContent = address || '';
  // A new shop is shown how to start; why data may be missing is told only
  // where something was kept before, or on another address.
  noticeEl('emptyStoreLost').hidden = !address && !hadData;
  noticeEl('emptyRestoreFolder').hidden = !autoBackupStatus().supported;
  noticeEl('emptyStoreNotice').hidden = false;
}

export function wireEmptyStoreNotice() {
  noticeEl('emptyStoreClose').addEventListener('click', hideEmptyStoreNotice);
  // "+ محصول جدید" here is the toolbar's button pressed.
  noticeEl('emptyStoreNotice').addEventListener('click', (ev) => {
    const button = ev.target instanceof Element && ev.target.closest('button[data-click]');
    if (button) noticeEl(button.dataset.click).click();
  });
  noticeEl('emptyRestoreFolder').addEventListener('click', () => {
    openAutoBackupWindow();
    listAutoBackupFiles();
  });
  return {
    update() {
      if (products.length) hideEmptyStoreNotice();
    },
  };
}
