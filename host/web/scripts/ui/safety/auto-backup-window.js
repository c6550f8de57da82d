// The window "پشتیبان خودکار": choosing the folder, granting the browser's
// permission again, what the folder holds, and restoring from its files
// (which brings back the store settings and ad text too). Also the bar that
// asks for the permission, and, where the browser has no folder access, the
// reminder to download a backup.

import { openDialog, closeDialog } from '../app/dialogs.js';
import {
  autoBackupStatus, chooseBackupFolder, grantBackupFolder, autoBackupFiles,
  readAutoBackupFile, backupReminderDue, retryAutoBackup,
} from '../../data/auto-backup.js';
import { restoreBackupFile, exportBackup } from './backup.js';
import { safetyReasonText } from '../../core/safety/safety-reasons.js';
import { fmt } from '../../core/text/format.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { roomText } from './safety-copies-window.js';
import { errorText } from '../../core/text/error-text.js';
import { restoreRow } from './restore-row.js';

let shownFiles = [];

function autoEl(id) {
  return document.getElementById(id);
}


function line(text, className = '') {
  const p = document.createElement('div');
  if (className) p.className = className;
  p.textContent = text;
  return p;
}

// Each rendering of the status has its number: a count of the folder's
// files that comes after a newer rendering is dropped.
let statusRenderings = 0;

async function renderStatus() {
  const status = autoBackupStatus();
  autoEl('autoBackupAbout').hidden = !status.supported;
  autoEl('autoBackupMissing').hidden = status.supported;
  autoEl('autoBackupActions').hidden = !status.supported;
  autoEl('autoBackupGrant').hidden = status.permission !== 'prompt';
  const box = autoEl('autoBackupStatus');
  if (!status.supported) {
    box.hidden = true;
    return;
  }
  box.hidden = false;
  const lines = [];
  if (!status.folder) {
    lines.push(line('هنوز پوشه‌ای انتخاب نشده است.'));
  } else {
    lines.push(line('پوشه: «' + status.folder.name + '»'));
    if (status.permission === 'prompt') lines.push(line('مرورگر برای نوشتن در این پوشه دوباره اجازه می‌خواهد.', 'problem'));
    if (status.permission === 'denied') lines.push(line('اجازه نوشتن در این پوشه داده نشده است؛ پوشه را دوباره انتخاب کنید.', 'problem'));
    if (status.lastWrite) lines.push(line('آخرین پشتیبان: ' + status.lastWrite.toLocaleString('fa-IR')));
    if (status.error) lines.push(line('نوشتن پشتیبان ناموفق بود: ' + status.error, 'problem'));
  }
  // What is known now shows at once; the folder's files are counted after.
  const rendering = ++statusRenderings;
  box.replaceChildren(...lines);
  if (!status.folder || status.permission !== 'granted') return;
  let counted;
  try {
    const { files, size } = await autoBackupFiles();
    counted = line('پوشه ' + fmt(files.length) + ' فایل پشتیبان دارد، ' + roomText(size) + '.');
  } catch (e) {
    counted = line('پوشه خوانده نشد: ' + errorText(e), 'problem');
  }
  if (rendering === statusRenderings) box.append(counted);
}

function showPermissionBar() {
  const status = autoBackupStatus();
  const asks = status.supported && status.folder !== null && status.permission === 'prompt';
  autoEl('folderPermissionBar').hidden = !asks;
  if (asks) autoEl('folderPermissionName').textContent = status.folder.name;
}

// A failed write to the folder shows on the main page too, with what to do.
function showFolderErrorBar() {
  const status = autoBackupStatus();
  const failed = status.supported && status.folder !== null && status.error !== null && status.permission !== 'prompt';
  autoEl('folderErrorBar').hidden = !failed;
  if (!failed) return;
  autoEl('folderErrorName').textContent = status.folder.name;
  autoEl('folderErrorReason').textContent = status.error;
}

async function chooseFolderAgain() {
  try {
    await chooseBackupFolder();
  } catch (e) {
    alert('خطا در انتخاب پوشه: ' + errorText(e));
  }
  await renderStatus();
}

export function showBackupReminder() {
  autoEl('backupReminder').hidden = !backupReminderDue();
}

export async function openAutoBackupWindow() {
  autoEl('autoBackupFiles').replaceChildren();
  openDialog('autoBackupModal', { onEscape: closeAutoBackupWindow });
  await renderStatus();
}

function closeAutoBackupWindow() {
  closeDialog('autoBackupModal');
}

function fileRow(file, index) {
  return restoreRow(index,
    file.createdAt ? new Date(file.createdAt).toLocaleString('fa-IR') : file.name,
    file.kind === 'daily' ? 'پشتیبان روزانه' : safetyReasonText(file.reason),
    file.productCount === null ? '' : fmt(file.productCount) + ' کالا');
}

// Lists the folder's files to restore from; asks for the folder, or for
// the permission, first when needed (this runs on a click).
export async function listAutoBackupFiles() {
  const status = autoBackupStatus();
  const box = autoEl('autoBackupFiles');
  try {
    if (!status.folder || status.permission === 'denied') {
      if (!await chooseBackupFolder()) return;
    } else if (status.permission !== 'granted' && !await grantBackupFolder()) {
      box.replaceChildren(line('بدون اجازه مرورگر، پوشه خوانده نمی‌شود.', 'problem'));
      return;
    }
    const { files } = await autoBackupFiles();
    shownFiles = files;
    box.replaceChildren(...(files.length ? files.map(fileRow) : [line('در این پوشه پشتیبانی از Tovrelin نیست.', 'copies-empty')]));
  } catch (e) {
    box.replaceChildren(line('پوشه خوانده نشد: ' + errorText(e), 'problem'));
  }
  await renderStatus();
}

async function onFileClick(ev) {
  const button = ev.target.closest('button[data-index]');
  const file = button && shownFiles[Number(button.dataset.index)];
  if (!file) return;
  let backup;
  try {
    backup = await readAutoBackupFile(file.name);
  } catch (e) {
    alert('خطا در بازیابی: ' + errorText(e));
    return;
  }
  const when = file.createdAt ? new Date(file.createdAt).toLocaleString('fa-IR') : file.name;
  const restored = await restoreBackupFile(backup, {
    withSettings: true,
    reason: 'auto-restore',
    question: (n) => 'تعداد ' + n + ' کالا از پشتیبان خودکار ' + when
      + ' بازیابی شود و اطلاعات فعلی، با تنظیمات فروشگاه و متن تبلیغات، جایگزین گردد؟',
  });
  if (restored) closeAutoBackupWindow();
}

export function wireAutoBackupWindow() {
  autoEl('openAutoBackup').addEventListener('click', openAutoBackupWindow);
  autoEl('closeAutoBackup').addEventListener('click', closeAutoBackupWindow);
  autoEl('autoBackupChoose').addEventListener('click', chooseFolderAgain);
  autoEl('folderErrorChoose').addEventListener('click', chooseFolderAgain);
  autoEl('folderErrorRetry').addEventListener('click', retryAutoBackup);
  autoEl('autoBackupGrant').addEventListener('click', async () => {
    await grantBackupFolder();
    await renderStatus();
  });
  autoEl('grantFolderPermission').addEventListener('click', () => grantBackupFolder());
  autoEl('autoBackupRestore').addEventListener('click', listAutoBackupFiles);
  autoEl('autoBackupFiles').addEventListener('click', onFileClick);
  autoEl('reminderBackup').addEventListener('click', async () => {
    await exportBackup();
    showBackupReminder();
  });
  closeOnBackdrop('autoBackupModal', closeAutoBackupWindow);
  return {
    update(change) {
      if (change.backupStatus) {
        showPermissionBar();
        showFolderErrorBar();
        if (autoEl('autoBackupModal').classList.contains('show')) renderStatus();
      }
      if (change.written) showBackupReminder();
    },
  };
}
