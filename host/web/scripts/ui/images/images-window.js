// The window "تصویر لیست قیمت": images of the ticked products (or of the
// list's when none is ticked) in a chosen size, unavailable products shown
// greyed or left out, a small picture by choice; how many images, a preview
// of each as it is made; one PNG or a zip of numbered PNGs to download, and
// the system's share window where the browser can share files.

import { appSettings } from '../../data/settings.js';
import { readImageChoices, keepImageChoices } from '../../data/image-choices.js';
import { IMAGE_SIZES, imageSizeById, OMIT_UNAVAILABLE, SHOW_UNAVAILABLE } from '../../core/images/image-sizes.js';
import { imagesScopeText, imagesCountText, imagesProgressText, footerLeftText } from '../../core/images/image-texts.js';
import { solarDateText } from '../../core/labels/label-markup.js';
import { imageFileName, imagesZipName } from '../../core/outputs/output-names.js';
import { makeZip } from '../../core/outputs/zip.js';
import { toPersianDigits } from '../../core/text/persian-digits.js';
import { errorText } from '../../core/text/error-text.js';
import { esc } from '../../core/text/format.js';
import { openDialog, closeDialog, dialogIsOpen } from '../app/dialogs.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { downloadBlob } from '../app/download.js';
import { say } from '../app/live-status.js';
import { tickedOrShown } from '../outputs/output-scope.js';
import { layoutImages, drawImages } from './image-render.js';

const el = (id) => document.getElementById(id);

// Each making has its number; a newer one stops the one before.
let making = 0;
let made = null; // { layout, blobs, urls, size } of the latest making
let queued = false;

function showLine(id, text) {
  if (el(id).textContent !== text) el(id).textContent = text;
}

function readChoices() {
  return {
    size: imageSizeById(el('imageSize').value),
    unavailable: el('imageUnavailableOmit').checked ? OMIT_UNAVAILABLE : SHOW_UNAVAILABLE,
    pictures: el('imagePictures').checked,
  };
}

function dropPreviews() {
  if (made) for (const url of made.urls) URL.revokeObjectURL(url);
  el('imagesPreviews').textContent = '';
}

// A probe file: whether this browser shares PNG files at all.
function canShareFiles() {
  try {
    return !!(navigator.canShare && navigator.canShare({ files: [new File([new Uint8Array(1)], 'a.png', { type: 'image/png' })] }));
  } catch (e) {
    return false;
  }
}

function setReady(ready) {
  el('imagesDownload').disabled = !ready;
  el('imagesShare').disabled = !ready;
}

// Lays the images out, says how many, and draws them one by one into the preview.
async function makeImages() {
  queued = false;
  if (!dialogIsOpen('imagesModal')) return;
  const number = ++making;
  const stopped = () => number !== making || !dialogIsOpen('imagesModal');
  setReady(false);
  dropPreviews();
  showLine('imagesProgress', '');
  showLine('imagesFooterLeft', '');
  const choices = readChoices();
  const scope = tickedOrShown();
  showLine('imagesScope', imagesScopeText({ ...scope, count: scope.list.length }));
  const settings = appSettings;
  let layout;
  try {
    layout = await layoutImages(scope.list, { ...choices, dateText: solarDateText(new Date()) }, settings);
  } catch (e) {
    if (!stopped()) showLine('imagesCount', 'تصویرها ساخته نشد: ' + errorText(e));
    return;
  }
  if (stopped()) return;
  const count = layout.pages.length;
  const left = scope.list.length - layout.products;
  made = { layout, blobs: [], urls: [], size: choices.size.id };
  showLine('imagesCount', imagesCountText({ count, ready: false, left }));
  showLine('imagesFooterLeft', footerLeftText(layout.footer.left));
  showLine('imagesProgress', imagesProgressText(0, count));
  if (!count) return;
  const current = made;
  const onImage = (index, blob) => {
    if (stopped()) return;
    const url = URL.createObjectURL(blob);
    current.urls.push(url);
    const name = `تصویر ${toPersianDigits(index + 1)} از ${toPersianDigits(count)}`;
    el('imagesPreviews').insertAdjacentHTML('beforeend',
      `<figure><img src="${esc(url)}" alt="${esc(name)}" width="160" decoding="async"><figcaption>${esc(name)}</figcaption></figure>`);
    showLine('imagesProgress', imagesProgressText(index + 1, count));
  };
  try {
    const blobs = await drawImages(layout, scope.list, settings, { pictures: choices.pictures, onImage, stopped });
    if (!blobs || stopped()) return;
    current.blobs = blobs;
    setReady(true);
    showLine('imagesCount', imagesCountText({ count, ready: true, left }));
  } catch (e) {
    if (!stopped()) showLine('imagesCount', 'تصویرها ساخته نشد: ' + errorText(e));
  }
}

// Kept at the change itself: the window may close before the images are made.
function choicesChanged() {
  const choices = readChoices();
  keepImageChoices({ size: choices.size.id, unavailable: choices.unavailable, pictures: choices.pictures });
  // The images shown no longer match the choices: not to be saved meanwhile.
  setReady(false);
  if (queued) return;
  queued = true;
  setTimeout(makeImages);
}

function files() {
  const { blobs } = made;
  return blobs.map((blob, i) => new File([blob], imageFileName(appSettings.listNumber, i + 1, blobs.length), { type: 'image/png' }));
}

async function downloadImages() {
  if (!made || !made.blobs.length) return;
  const { blobs } = made;
  if (blobs.length === 1) {
    downloadBlob(blobs[0], imageFileName(appSettings.listNumber), 'image/png');
    say('تصویر لیست قیمت دریافت شد');
    return;
  }
  try {
    const entries = new Map();
    for (const file of files()) entries.set(file.name, new Uint8Array(await file.arrayBuffer()));
    const now = new Date();
    downloadBlob(makeZip(entries, { date: now }), imagesZipName(appSettings.listNumber, made.size, now), 'application/zip');
    say(`${toPersianDigits(blobs.length)} تصویر لیست قیمت در یک فایل zip دریافت شد`);
  } catch (e) {
    alert('فایل تصویرها ساخته نشد: ' + errorText(e));
  }
}

async function shareImages() {
  if (!made || !made.blobs.length) return;
  try {
    await navigator.share({ files: files(), title: 'لیست قیمت' });
  } catch (e) {
    // Closing the share window is no failure.
    if (e && e.name !== 'AbortError') alert('اشتراک‌گذاری انجام نشد: ' + errorText(e));
  }
}

// The layout of the images shown now (the tests read it).
export function shownLayout() {
  return made ? made.layout : null;
}

export function openImagesWindow() {
  el('imagesShare').hidden = !canShareFiles();
  openDialog('imagesModal', { focus: 'imageSize', onEscape: closeImagesWindow });
  makeImages();
}

function closeImagesWindow() {
  making++;
  dropPreviews();
  made = null;
  closeDialog('imagesModal');
}

export function wireImages() {
  el('imageSize').innerHTML = IMAGE_SIZES.map((s) => `<option value="${s.id}">${esc(s.name)}</option>`).join('');
  const kept = readImageChoices();
  el('imageSize').value = imageSizeById(kept.size).id;
  el(kept.unavailable === OMIT_UNAVAILABLE ? 'imageUnavailableOmit' : 'imageUnavailableShow').checked = true;
  el('imagePictures').checked = kept.pictures === true;
  const modal = el('imagesModal');
  modal.addEventListener('change', choicesChanged);
  closeOnBackdrop('imagesModal', closeImagesWindow);
  el('imagesDownload').addEventListener('click', downloadImages);
  el('imagesShare').addEventListener('click', shareImages);
  el('imagesClose').addEventListener('click', closeImagesWindow);
  el('openImages').addEventListener('click', openImagesWindow);
  el('selectionImages').addEventListener('click', openImagesWindow);
}
