// A window's last choices, kept in localStorage under the window's own key
// as one JSON object.

import { guardWriteNow } from './write-guard.js';

// { read, keep } for the choices under `key`: read() gives the stored
// object, or {} when none is stored or it does not parse; keep(choices)
// stores them for the next time, and a refused write (a full quota, or a
// window that does not hold the data) only loses them.
export function keptChoices(key) {
  return {
    read() {
      try {
        const parsed = JSON.parse(localStorage.getItem(key) || '{}');
        return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
      } catch (e) {
        return {};
      }
    },
    keep(choices) {
      try {
        guardWriteNow(() => localStorage.setItem(key, JSON.stringify(choices)));
        return true;
      } catch (e) {
        return false;
      }
    },
  };
}
