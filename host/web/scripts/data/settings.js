// The store settings record: its one copy in memory, its stored form in
// localStorage, and the money display that follows its unit.

import { currencyLabelOf, moneyText, unitFactorOf, isToman } from '../core/product/money.js';
import { DEFAULT_SETTINGS, settingsFromText } from '../core/product/store-settings.js';
import { guardWriteNow } from './write-guard.js';
import { shopChange } from '../core/history/change-set.js';
import { logShopChange } from './shop-changes.js';

// Callers of the settings find its defaults and its parse here too.
export { DEFAULT_COLOR, DEFAULT_SETTINGS, settingsFromText } from '../core/product/store-settings.js';

export const SETTINGS_KEY = 'tovrelin_settings_v1';

export let appSettings = { ...DEFAULT_SETTINGS };

export function loadSettings() {
  appSettings = settingsFromText(localStorage.getItem(SETTINGS_KEY));
  return appSettings;
}

// The record another PC's settings make (sync), stored by the caller.
export function replaceSettingsInMemory(record) {
  appSettings = record;
}

export function saveSettingsLocal() {
  const text = JSON.stringify(appSettings);
  guardWriteNow(() => localStorage.setItem(SETTINGS_KEY, text));
}

// Stores a new settings record; when the write is refused (a full quota,
// say, with a large logo) the previous record stays in effect, as the next
// start would read it, and the error is thrown on.
export function saveSettings(record, { op = 'settings' } = {}) {
  const previous = appSettings;
  appSettings = record;
  try {
    saveSettingsLocal();
  } catch (e) {
    appSettings = previous;
    throw e;
  }
  const keys = new Set([...Object.keys(previous), ...Object.keys(record)]);
  const changes = [...keys].filter((k) => JSON.stringify(previous[k]) !== JSON.stringify(record[k]))
    .map((k) => shopChange('settings', k, loggedSetting(k, previous[k]), loggedSetting(k, record[k])));
  logShopChange({ op, changes, said: { settings: true } });
}

// The logo is named by its size, never carried into the history.
function loggedSetting(key, value) {
  return key === 'logoData' && typeof value === 'string' && value !== '' ? 'logo:' + value.length : value;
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
