// Store settings record and the money display. Amounts are stored in rial;
// the chosen unit only changes how they are shown and typed.

const SETTINGS_KEY = 'tovrelin_settings_v1';
const SETTINGS_DEFAULT_COLOR = '#155e75';

const DEFAULT_SETTINGS = Object.freeze({
  storeName: '',
  listNumber: 1,
  phone: '',
  website: '',
  whatsapp: '',
  instagram: '',
  channel: '',
  color: SETTINGS_DEFAULT_COLOR,
  logoData: '',
  priceMode: 'sale-discount',
  theme: 'classic',
  currency: 'rial',
});

let appSettings = { ...DEFAULT_SETTINGS };

// Defaults overlaid by whatever the stored record carries. Text that does not
// parse (or is not a record) must not stop the page: it reads as nothing
// stored, and the write-back at start repairs the key.
function loadSettings() {
  let stored = {};
  try {
    const parsed = JSON.parse(localStorage.getItem(SETTINGS_KEY) || '{}');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) stored = parsed;
  } catch (e) {
    stored = {};
  }
  appSettings = { ...DEFAULT_SETTINGS, ...stored };
  return appSettings;
}

function saveSettingsLocal() {
  localStorage.setItem(SETTINGS_KEY, JSON.stringify(appSettings));
  document.documentElement.style.setProperty('--p', appSettings.color || SETTINGS_DEFAULT_COLOR);
}

function settingsIsToman() {
  return appSettings.currency === 'toman';
}

function currencyLabel() {
  return settingsIsToman() ? 'تومان' : 'ریال';
}

function unitFactor() {
  return settingsIsToman() ? 10 : 1;
}

function displayMoney(v) {
  let n = v ? Number(v) : 0;
  if (Number.isNaN(n)) n = 0;
  return fmt(n / unitFactor());
}

function updateCurrencyUI() {
  const label = currencyLabel();
  const header = document.getElementById('mainPriceHeader');
  if (header) header.textContent = 'قیمت (' + label + ')';
  for (const el of document.querySelectorAll('[data-currency-label]')) el.textContent = label;
}
