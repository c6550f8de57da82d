// Whether this browser kept marks of earlier work here before this start:
// the ad text, or the marks of product changes and backups (the settings
// and categories are not: every first start writes them). An empty list
// then means data went missing, not a new shop.

import { AD_TEXT_KEY } from './storage.js';
import { LAST_CHANGE_KEY, LAST_DOWNLOAD_KEY, LAST_WRITE_KEY } from './auto-backup.js';

const TRACES = [AD_TEXT_KEY, LAST_CHANGE_KEY, LAST_DOWNLOAD_KEY, LAST_WRITE_KEY];

export function earlierDataTraces() {
  try {
    return TRACES.some((key) => localStorage.getItem(key) !== null);
  } catch (e) {
    return false;
  }
}
