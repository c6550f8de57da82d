// The store settings record: its one copy in memory, its stored form in
// localStorage, and the money display that follows its unit.

import { currencyLabelOf, moneyText, unitFactorOf, isToman } from './money.js';
import { guardWriteNow } from './write-guard.js';

export const SETTINGS_KEY = 'tovrelin_settings_v1';
export const DEFAULT_COLOR = '#155e75';

export const DEFAULT_SETTINGS = Object.freeze({
  storeName: '',
  listNumber: 1,
  phone: '',
  website: '',
  whatsapp: '',
  instagram: '',
  channel: '',
  color: DEFAULT_COLOR,
  logoData: '',
  priceMode: 'sale-discount',
  theme: 'classic',
  currency: 'rial',
});

export let appSettings = { ...DEFAULT_SETTINGS };

export function setSettings(record) {
  appSettings = record;
}

// The stored text as a settings record: defaults overlaid by whatever it
// carries. Text that does not parse, or is not a record, reads as nothing
// stored.
export function settingsFromText(text) {
  let stored = {};
  try {
    const parsed = JSON.parse(text || '{}');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) stored = parsed;
  } catch (e) {
    stored = {};
  }
  return { ...DEFAULT_SETTINGS, ...stored };
}

export function loadSettings() {
  appSettings = settingsFromText(localStorage.getItem(SETTINGS_KEY));
  return appSettings;
}

export function saveSettingsLocal() {
  const text = JSON.stringify(appSettings);
  guardWriteNow(() => localStorage.setItem(SETTINGS_KEY, text));
}

export function settingsIsToman() {
  return isToman(appSettings.currency);
}

export function currencyLabel() {
  return currencyLabelOf(appSettings.currency);
}

export function unitFactor() {
  return unitFactorOf(appSettings.currency);
}

export function displayMoney(v) {
  return moneyText(v, appSettings.currency);
}
