// The settings window: edits the store settings record, previews the output
// theme, and on saving stores the record and refreshes the list.

import { appSettings, setSettings, saveSettingsLocal, currencyLabel } from './settings.js';
import { CATALOG_DEFAULT_ACCENT, outputThemeName } from './catalog-markup.js';
import { showThemeColour, updateCurrencyUI, closeOnBackdrop } from './chrome.js';
import { compressImage } from './picture-reduce.js';
import { apply } from './list.js';
import { acceptDigitsOfEveryScript } from './number-input.js';
import { errorText } from './error-text.js';
import { priceModeNote, priceModeShowsPurchase } from './price-mode-text.js';

const SETTINGS_TEXT_FIELDS = [
  ['sStoreName', 'storeName'],
  ['sPhone', 'phone'],
  ['sWebsite', 'website'],
  ['sWhatsapp', 'whatsapp'],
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
  box.style.setProperty('--pv', settingsField('sColor').value || CATALOG_DEFAULT_ACCENT);
  if (theme === 'modern') {
    box.innerHTML = '<div class="pv-banner">فروشگاه نمونه<small>قالب مدرن</small></div>'
      + '<div class="pv-cards">'
      + '<div class="pv-card">کالای نمونه ۱<small>قیمت ویژه</small></div>'
      + '<div class="pv-card">کالای نمونه ۲<small>موجود</small></div>'
      + '</div>';
  } else if (theme === 'compact') {
    box.innerHTML = '<div class="pv-title pv-compact">فروشگاه نمونه — قالب فشرده</div>'
      + '<table class="pv-table pv-compact"><tr><th>ردیف</th><th>کالا</th><th>قیمت</th><th>وضعیت</th></tr>'
      + '<tr><td>1</td><td>کالای نمونه ۱</td><td>1,250,000</td><td>موجود</td></tr>'
      + '<tr><td>2</td><td>کالای نمونه ۲</td><td>980,000</td><td>موجود</td></tr></table>';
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
  settingsField('sColor').value = s.color || CATALOG_DEFAULT_ACCENT;
  settingsField('sPriceMode').value = s.priceMode || 'sale-discount';
  showPriceModeNote();
  settingsField('sTheme').value = s.theme || 'classic';
  settingsField('sCurrency').value = s.currency || 'rial';
  settingsLogoPick++;
  settingsField('sLogo').value = '';
  showSettingsLogo(s.logoData);
  settingsField('settingsModal').classList.add('show');
  renderThemePreview();
  settingsOpenedOn = s;
  settingsShown = settingsFromWindow();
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
  settingsField('settingsModal').classList.remove('show');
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
    color: value('sColor') || CATALOG_DEFAULT_ACCENT,
    logoData: logoSrc.startsWith('data:') ? logoSrc : appSettings.logoData,
    priceMode: value('sPriceMode'),
    theme: value('sTheme') || 'classic',
    currency: value('sCurrency') || 'rial',
  };
}

function saveSettings() {
  const previous = appSettings;
  setSettings(settingsToSave());
  try {
    saveSettingsLocal();
  } catch (e) {
    // A refused write (a full quota, say, with a large logo): the previous
    // record stays in effect, as the next start would read it, and the window
    // stays open with the user's values.
    setSettings(previous);
    alert('خطا در ذخیره تنظیمات: ' + errorText(e));
    return;
  }
  showThemeColour();
  updateCurrencyUI();
  closeSettingsModal();
  apply();
  alert('تنظیمات ذخیره شد. واحد قیمت: ' + currencyLabel() + ' | قالب: ' + outputThemeName(appSettings.theme));
}

// Nothing is stored until the window is saved; a file that cannot be decoded
// leaves the image as it was.
async function onLogoChosen(event) {
  const file = event.target.files && event.target.files[0];
  if (!file) return;
  const pick = ++settingsLogoPick;
  try {
    const dataUrl = await compressImage(file, 500, 0.85);
    if (pick === settingsLogoPick) showSettingsLogo(dataUrl);
  } catch (e) {
    // left as it was
  }
}

export function wireSettingsWindow() {
  acceptDigitsOfEveryScript(settingsField('sListNumber'));
  settingsField('sColor').addEventListener('input', renderThemePreview);
  settingsField('sColor').addEventListener('change', renderThemePreview);
  settingsField('sTheme').addEventListener('change', renderThemePreview);
  settingsField('sPriceMode').addEventListener('change', showPriceModeNote);
  settingsField('sLogo').addEventListener('change', onLogoChosen);
  settingsField('sSave').addEventListener('click', saveSettings);
  settingsField('sCancel').addEventListener('click', closeSettingsModal);
  settingsField('openSettings').addEventListener('click', openSettingsModal);
  closeOnBackdrop('settingsModal', closeSettingsModal);
}
