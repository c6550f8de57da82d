// This browser as the shop's history names it: a random id no other PC or
// browser could make, the name the user gave it («نام این رایانه»), and
// the hybrid clock its changes are stamped with. They belong to this
// browser, not to the shop, so they stay out of the shop's settings and
// backups.

import { nextStamp, seenStamp, START_CLOCK } from '../core/history/hlc.js';

const DEVICE_KEY = 'tovrelin_device_v1';
const CLOCK_KEY = 'tovrelin_clock_v1';
export const DEVICE_NAME_LIMIT = 100;

// A random text of 128 bits: the product keys and the device id.
export function randomKey() {
  if (globalThis.crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID().replace(/-/g, '');
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
}

function readJson(key) {
  try {
    const v = JSON.parse(localStorage.getItem(key) || 'null');
    return v && typeof v === 'object' ? v : null;
  } catch (e) {
    return null;
  }
}

function writeJson(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch (e) {
    // Kept in memory for this page; the next start makes what is missing.
  }
}

// The browser's own name, as a user would say it.
export function browserName(userAgent = navigator.userAgent) {
  const browser = /Edg\//.test(userAgent) ? 'Edge' : /Firefox\//.test(userAgent) ? 'Firefox'
    : /Chrom(e|ium)\//.test(userAgent) ? 'Chrome' : 'مرورگر';
  const system = /Windows/.test(userAgent) ? 'Windows' : /Android/.test(userAgent) ? 'Android'
    : /Mac OS/.test(userAgent) ? 'macOS' : /Linux/.test(userAgent) ? 'Linux' : '';
  return system ? browser + ' روی ' + system : browser;
}

let device = null;

export function thisDevice() {
  if (device) return device;
  const stored = readJson(DEVICE_KEY);
  const id = stored && typeof stored.id === 'string' && /^[0-9a-f]{32}$/.test(stored.id) ? stored.id : randomKey();
  const name = stored && typeof stored.name === 'string' ? stored.name : '';
  device = { id, name };
  if (!stored || stored.id !== id) writeJson(DEVICE_KEY, device);
  return device;
}

// The name shown for this browser: the one given, or the browser's own.
export function deviceName() {
  const { name } = thisDevice();
  return name.trim() || browserName();
}

// Sets «نام این رایانه»; an empty name goes back to the browser's own.
export function setDeviceName(name) {
  const text = String(name).trim();
  if (text.length > DEVICE_NAME_LIMIT) throw new Error('نام این رایانه بیش از ' + DEVICE_NAME_LIMIT + ' نویسه است.');
  device = { ...thisDevice(), name: text };
  writeJson(DEVICE_KEY, device);
}

let clock = null;

function clockState() {
  if (clock) return clock;
  const stored = readJson(CLOCK_KEY);
  clock = stored && Number.isFinite(stored.wall) && Number.isFinite(stored.counter) ? stored : START_CLOCK;
  return clock;
}

// A stamp later than every one this browser made (another window of it
// included: the kept state is read again each time).
export function stampNow() {
  clock = null;
  const { state, stamp } = nextStamp(clockState(), Date.now(), thisDevice().id);
  clock = state;
  writeJson(CLOCK_KEY, state);
  return stamp;
}

// Keeps the clock ahead of a stamp seen from another device.
export function sawStamp(stamp) {
  clock = seenStamp(clockState(), stamp, Date.now());
  writeJson(CLOCK_KEY, clock);
}
