// The window "تصویر لیست قیمت": images of the ticked products (or of the
// list's when none is ticked) in a chosen size, unavailable products shown
// greyed or left out, a small picture by choice; how many images, a preview
// of each as it is made; one PNG or a zip of numbered PNGs to download, and
// the system's share window where the browser can share files.

import { appSettings } from '../../data/settings.js';
import { readImageChoices, keepImageChoices } from '../../data/image-choices.js';
import { IMAGE_SIZES, imageSizeById, OMIT_UNAVAILABLE, SHOW_UNAVAILABLE } from '../../core/images/image-sizes.js';
import { imagesScopeText, imagesCountText, imagesProgressText, footerLeftText, IMAGES_ASK_ABOVE, IMAGES_PREVIEWED,
  imagesAskText, imagesFileText, imagesPreviewedText } from '../../core/images/image-texts.js';
import { groupLabel } from '../../core/product/product.js';
import { solarDateText } from '../../core/labels/label-markup.js';
import { imageFileName, imagesZipName } from '../../core/outputs/output-names.js';
import { toPersianDigits } from '../../core/text/persian-digits.js';
import { errorText } from '../../core/text/error-text.js';
import { esc, fmt } from '../../core/text/format.js';
import { openDialog, closeDialog, dialogIsOpen } from '../app/dialogs.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { downloadBlob } from '../app/download.js';
import { say } from '../app/live-status.js';
import { tickedOrShown } from '../outputs/output-scope.js';
import { layoutImages, drawImages } from './image-render.js';
import { imagesZip, imagesZipBytes } from './images-zip.js';

const el = (id) => document.getElementById(id);

// Each making has its number; a newer one stops the one before.
let making = 0;
let made = null; // { layout, blobs, urls, zip, size, date } of the latest making
let queued = false;
// Many images are made only once the user has said so, or for one category.
let goAhead = false;
let onlyCategory = null;
const STOPPED = Symbol('stopped');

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
  // Thousands of images are not kept one by one to be shared: the zip is.
  el('imagesShare').disabled = !ready || !made || made.blobs.length !== made.layout.pages.length;
}

// The products the images are of: the ticked or the list's, of one category
// when the user chose one.
function scopeNow() {
  const scope = tickedOrShown();
  if (onlyCategory === null) return scope;
  return { ...scope, list: scope.list.filter((p) => groupLabel(p) === onlyCategory), listNarrowed: true };
}

function scopeLine(scope) {
  const line = imagesScopeText({ ...scope, count: scope.list.length });
  return onlyCategory === null ? line : `${line}، فقط دسته‌بندی «${onlyCategory}»`;
}

function showPreview(current, index, blob, count) {
  const url = URL.createObjectURL(blob);
  current.urls.push(url);
  const name = `تصویر ${toPersianDigits(index + 1)} از ${toPersianDigits(count)}`;
  el('imagesPreviews').insertAdjacentHTML('beforeend',
    `<figure><img src="${esc(url)}" alt="${esc(name)}" width="160" decoding="async"><figcaption>${esc(name)}</figcaption></figure>`);
}

// The first image, drawn before anything is said of the rest: its size and
// time give those of the whole.
async function firstImage(layout, list, choices, stopped) {
  let blob = null;
  const started = performance.now();
  const drawn = await drawImages(layout, list, appSettings, { pictures: choices.pictures, stopped, to: 1, onImage: (i, b) => { blob = b; } });
  return drawn && blob ? { blob, seconds: (performance.now() - started) / 1000 } : null;
}

// The question before many images: all of them, or one category's.
function askFirst(plan, scope) {
  const counts = new Map();
  for (const p of scope.list) counts.set(groupLabel(p), (counts.get(groupLabel(p)) || 0) + 1);
  el('imagesCategory').innerHTML = [...counts].map(([name, n]) =>
    `<option value="${esc(name)}">${esc(name)} (${esc(fmt(n))} کالا)</option>`).join('');
  el('imagesAskText').textContent = imagesAskText({ ...plan, ticked: scope.ticked });
  el('imagesAsk').hidden = false;
  say(el('imagesAskText').textContent);
}

// Each image as it comes: kept for sharing (not thousands: their bytes stay
// in the page's memory), into the zip, previewed among the first.
async function addImage(current, zip, index, blob, count, stopped) {
  if (stopped()) return;
  if (count <= IMAGES_ASK_ABOVE) current.blobs.push(blob);
  if (index < IMAGES_PREVIEWED) showPreview(current, index, blob, count);
  showLine('imagesProgress', imagesProgressText(index + 1, count));
  if (zip) await zip.add(index, blob);
}

// Lays the images out, says how many and how large, asks first when they
// are many, and draws them one by one into the zip and the first into the preview.
async function makeImages() {
  queued = false;
  if (!dialogIsOpen('imagesModal')) return;
  const number = ++making;
  const stopped = () => number !== making || !dialogIsOpen('imagesModal');
  const confirmed = goAhead;
  goAhead = false;
  setReady(false);
  dropPreviews();
  el('imagesAsk').hidden = true;
  for (const id of ['imagesProgress', 'imagesFooterLeft', 'imagesPreviewed']) showLine(id, '');
  const choices = readChoices();
  const scope = scopeNow();
  showLine('imagesScope', scopeLine(scope));
  try {
    const layout = await layoutImages(scope.list, { ...choices, dateText: solarDateText(new Date()) }, appSettings);
    if (stopped()) return;
    const count = layout.pages.length;
    const left = scope.list.length - layout.products;
    const date = new Date();
    const current = { layout, blobs: [], urls: [], zip: null, size: choices.size.id, date };
    made = current;
    showLine('imagesCount', imagesCountText({ count, ready: false, left }));
    showLine('imagesFooterLeft', footerLeftText(layout.footer.left));
    if (!count) return;
    const first = await firstImage(layout, scope.list, choices, stopped);
    if (!first || stopped()) return;
    const plan = { count, bytes: count > 1 ? imagesZipBytes(appSettings.listNumber, count, first.blob.size) : first.blob.size, seconds: first.seconds * count };
    showLine('imagesPreviewed', [imagesFileText(plan), imagesPreviewedText(count)].filter(Boolean).join(' '));
    if (count > IMAGES_ASK_ABOVE && !confirmed) {
      showPreview(current, 0, first.blob, count);
      showLine('imagesCount', '');
      askFirst(plan, scope);
      return;
    }
    const zip = count > 1 ? imagesZip(appSettings.listNumber, count, date) : null;
    try {
      await addImage(current, zip, 0, first.blob, count, stopped);
      const onImage = (index, blob) => addImage(current, zip, index, blob, count, stopped);
      const drawn = await drawImages(layout, scope.list, appSettings, { pictures: choices.pictures, onImage, stopped, from: 1 });
      if (drawn === null || stopped()) throw STOPPED;
      current.zip = zip ? zip.finish() : null;
    } catch (e) {
      if (zip) zip.abort();
      if (e === STOPPED) return;
      throw e;
    }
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
  if (!made || (!made.blobs.length && !made.zip)) return;
  const { blobs } = made;
  if (!made.zip) {
    downloadBlob(blobs[0], imageFileName(appSettings.listNumber), 'image/png');
    say('تصویر لیست قیمت دریافت شد');
    return;
  }
  try {
    downloadBlob(made.zip, imagesZipName(appSettings.listNumber, made.size, made.date), 'application/zip');
    say(`${toPersianDigits(made.layout.pages.length)} تصویر لیست قیمت در یک فایل zip دریافت شد`);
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
  onlyCategory = null;
  goAhead = false;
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
  // (The category of the question is chosen for its own button.)
  modal.addEventListener('change', (ev) => { if (ev.target.id !== 'imagesCategory') choicesChanged(); });
  closeOnBackdrop('imagesModal', closeImagesWindow);
  el('imagesDownload').addEventListener('click', downloadImages);
  el('imagesShare').addEventListener('click', shareImages);
  el('imagesClose').addEventListener('click', closeImagesWindow);
  el('imagesMakeAll').addEventListener('click', () => { goAhead = true; makeImages(); });
  el('imagesMakeCategory').addEventListener('click', () => { onlyCategory = el('imagesCategory').value; makeImages(); });
  el('openImages').addEventListener('click', openImagesWindow);
  el('selectionImages').addEventListener('click', openImagesWindow);
}
