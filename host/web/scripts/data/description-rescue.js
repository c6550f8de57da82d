// Descriptions typed and not yet written to the database. A browser closed
// whole may end the page before its delayed save, or before a write started
// then lands, but localStorage keeps what was written at each keystroke;
// the next start-up puts these texts into the records they belong to.

import { guardWriteNow } from './write-guard.js';

const RESCUE_KEY = 'tovrelin_unsaved_descriptions_v1';

export function rescuedDescriptions() {
  try {
    const list = JSON.parse(localStorage.getItem(RESCUE_KEY) || '[]');
    return Array.isArray(list) ? list.filter((e) => e && typeof e.description === 'string') : [];
  } catch (e) {
    return [];
  }
}

// Keeps [{ id, description }] with the time they were typed by; a later text
// for the same product replaces an earlier one. Written on each keystroke,
// so it stays small (only texts whose save has not landed) and tells no
// other window: the database write that follows does.
export function keepForRescue(entries) {
  const at = new Date().toISOString();
  const kept = rescuedDescriptions().filter((old) => !entries.some((e) => e.id === old.id));
  guardWriteNow(() => localStorage.setItem(RESCUE_KEY, JSON.stringify(kept.concat(entries.map((e) => ({ ...e, at }))))),
    { quiet: true });
}

// Forgets the entries once their own save has landed (a newer text stays).
export function forgetRescued(entries) {
  const left = rescuedDescriptions().filter((old) => !entries.some((e) => e.id === old.id && e.description === old.description));
  if (left.length) localStorage.setItem(RESCUE_KEY, JSON.stringify(left));
  else localStorage.removeItem(RESCUE_KEY);
}

// Puts the kept texts into `records` (the stored list); returns the records
// it changed. The entries are forgotten by dropRescued once those are written.
export function applyRescued(records) {
  const changed = [];
  for (const entry of rescuedDescriptions()) {
    const p = records.find((r) => r.id === entry.id);
    if (!p || p.description === entry.description) continue;
    p.description = entry.description;
    p.updatedAt = entry.at;
    changed.push(p);
  }
  return changed;
}

export function dropRescued() {
  localStorage.removeItem(RESCUE_KEY);
}
