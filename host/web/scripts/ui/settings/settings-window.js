// The settings window: edits the store settings record, previews the output
// theme, and on saving stores the record (the page follows it).

import { openDialog, closeDialog, UNSAVED_QUESTION } from '../app/dialogs.js';
import { appSettings, saveSettings as storeSettings, currencyLabel } from '../../data/settings.js';
import { outputThemeName } from '../../core/outputs/catalog-markup.js';
import { DEFAULT_COLOR, DEFAULT_SETTINGS } from '../../core/product/store-settings.js';
import { LIGHT_TEXT, textColourOn } from '../../core/text/colour-contrast.js';
import { AVAILABLE } from '../../core/product/product.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { compressImage, PictureRefused } from '../app/picture-reduce.js';
import { acceptDigitsOfEveryScript } from '../app/number-input.js';
import { errorText } from '../../core/text/error-text.js';
import { priceModeNote, priceModeShowsPurchase } from '../../core/outputs/price-mode-text.js';

const SETTINGS_TEXT_FIELDS = [
  ['sStoreName', 'storeName'],
  ['sPhone', 'phone'],
  ['sAddress', 'address'],
  ['sWebsite', 'website'],
  ['sWhatsapp', 'whatsapp'],
  ['sTelegram', 'telegram'],
  ['sInstagram', 'instagram'],
  ['sChannel', 'channel'],
];

function settingsField(id) {
  return document.getElementById(id);
}

// A fixed sample in the colour and theme chosen in the window, not the saved ones.
function renderThemePreview() {
  const box = settingsField('themePreview');
  const theme = settingsField('sTheme').value;
  const colour = settingsField('sColor').value || DEFAULT_COLOR;
  const on = textColourOn(colour);
  box.style.setProperty('--pv', colour);
  box.style.setProperty('--pv-on', on);
  box.style.setProperty('--pv-end', on === LIGHT_TEXT ? '#162f3c' : colour);
  if (theme === 'modern') {
    box.innerHTML = '<div class="pv-banner">فروشگاه نمونه<small>قالب مدرن</small></div>'
      + '<div class="pv-cards">'
      + '<div class="pv-card">کالای نمونه ۱<small>قیمت ویژه</small></div>'
      + '<div class="pv-card">کالای نمونه ۲<small>' + AVAILABLE + '</small></div>'
      + '</div>';
  } else if (theme === 'compact') {
    box.innerHTML = '<div class="pv-title pv-compact">فروشگاه نمونه — قالب فشرده</div>'
      + '<table class="pv-table pv-compact"><tr><th>ردیف</th><th>کالا</th><th>قیمت</th><th>وضعیت</th></tr>'
      + '<tr><td>1</td><td>کالای نمونه ۱</td><td>1,250,000</td><td>' + AVAILABLE + '</td></tr>'
      + '<tr><td>2</td><td>کالای نمونه ۲</td><td>980,000</td><td>' + AVAILABLE + '</td></tr></table>';
  } else {
    box.innerHTML = '<div class="pv-title pv-classic">فروشگاه نمونه — قالب کلاسیک</div>'
      + '<table class="pv-table pv-classic"><tr><th>ردیف</th><th>نام کالا</th><th>قیمت</th></tr>'
      + '<tr><td>1</td><td>کالای نمونه</td><td>1,250,000</td></tr></table>';
  }
}

// Which prices the chosen mode publishes, with a warning look when the
// purchase price goes out.
function showPriceModeNote() {
  const mode = settingsField('sPriceMode').value;
  const note = settingsField('sPriceModeNote');
  note.textContent = priceModeNote(mode);
  note.classList.toggle('warn', priceModeShowsPurchase(mode));
}

// Bumped by every opening and every pick, so a logo decoded late (after a
// newer pick, or after the window was cancelled and reopened) is dropped.
let settingsLogoPick = 0;

// The record and the window's values as the window opened. When another
// window saved the settings meanwhile (the record was read again), only the
// fields changed here are saved over that record.
let settingsOpenedOn = null;
let settingsShown = null;

function showSettingsLogo(src) {
  const img = settingsField('sLogoPreview');
  if (src) img.src = src;
  else img.removeAttribute('src');
}

export function openSettingsModal() {
  const s = appSettings;
  for (const [id, key] of SETTINGS_TEXT_FIELDS) settingsField(id).value = s[key] || '';
  settingsField('sListNumber').value = s.listNumber || 1;
  settingsField('sColor').value = s.color || DEFAULT_COLOR;
  settingsField('sPriceMode').value = s.priceMode || DEFAULT_SETTINGS.priceMode;
  showPriceModeNote();
  settingsField('sTheme').value = s.theme || DEFAULT_SETTINGS.theme;
  settingsField('sCurrency').value = s.currency || DEFAULT_SETTINGS.currency;
  settingsLogoPick++;
  settingsField('sLogo').value = '';
  showSettingsLogo(s.logoData);
  renderThemePreview();
  settingsOpenedOn = s;
  settingsShown = settingsFromWindow();
  openDialog('settingsModal', { focus: 'sStoreName', onEscape: closeSettingsAsking });
}

function settingsToSave() {
  const fromWindow = settingsFromWindow();
  if (appSettings === settingsOpenedOn) return fromWindow;
  const merged = { ...appSettings };
  for (const key of Object.keys(fromWindow)) {
    if (!Object.is(fromWindow[key], settingsShown[key])) merged[key] = fromWindow[key];
  }
  return merged;
}

function closeSettingsModal() {
  closeDialog('settingsModal');
}

// Escape asks first when the window holds changes not saved.
function closeSettingsAsking() {
  if (JSON.stringify(settingsFromWindow()) !== JSON.stringify(settingsShown) && !confirm(UNSAVED_QUESTION)) return;
  closeSettingsModal();
}

function settingsFromWindow() {
  const value = (id) => settingsField(id).value;
  const text = (id) => value(id).trim();
  const logoSrc = settingsField('sLogoPreview').getAttribute('src') || '';
  return {
    storeName: text('sStoreName'),
    listNumber: value('sListNumber') === '' ? 1 : Number(value('sListNumber')),
    phone: text('sPhone'),
    website: text('sWebsite'),
    whatsapp: text('sWhatsapp'),
    instagram: text('sInstagram'),
    channel: text('sChannel'),
    color: value('sColor') || DEFAULT_COLOR,
    logoData: logoSrc.startsWith('data:') ? logoSrc : appSettings.logoData,
    priceMode: value('sPriceMode'),
    theme: value('sTheme') || DEFAULT_SETTINGS.theme,
    currency: value('sCurrency') || DEFAULT_SETTINGS.currency,
    address: text('sAddress'),
    telegram: text('sTelegram'),
  };
}

function saveSettingsWindow() {
  try {
    storeSettings(settingsToSave());
  } catch (e) {
    // The window stays open with the user's values.
    alert('خطا در ذخیره تنظیمات: ' + errorText(e));
    return;
  }
  closeSettingsModal();
  alert('تنظیمات ذخیره شد. واحد قیمت: ' + currencyLabel() + ' | قالب: ' + outputThemeName(appSettings.theme));
}

// Nothing is stored until the window is saved; a file that cannot be decoded
// leaves the image as it was.
async function onLogoChosen(event) {
  const file = event.target.files && event.target.files[0];
  if (!file) return;
  const pick = ++settingsLogoPick;
  try {
    const dataUrl = await compressImage(file, 500, 0.85, { keepTransparency: true });
    if (pick === settingsLogoPick) showSettingsLogo(dataUrl);
  } catch (e) {
    // Left as it was; a picture refused says why.
    if (pick === settingsLogoPick && e instanceof PictureRefused) alert(e.message);
  }
}

export function wireSettingsWindow() {
  acceptDigitsOfEveryScript(settingsField('sListNumber'));
  settingsField('sColor').addEventListener('input', renderThemePreview);
  settingsField('sColor').addEventListener('change', renderThemePreview);
  settingsField('sTheme').addEventListener('change', renderThemePreview);
  settingsField('sPriceMode').addEventListener('change', showPriceModeNote);
  settingsField('sLogo').addEventListener('change', onLogoChosen);
  settingsField('sSave').addEventListener('click', saveSettingsWindow);
  settingsField('sCancel').addEventListener('click', closeSettingsModal);
  settingsField('openSettings').addEventListener('click', openSettingsModal);
  closeOnBackdrop('settingsModal', closeSettingsModal);
}
