// A file's size in Persian, as the user reads it after saving.

import { fmt } from './format.js';

const KB = 1024;
const MB = 1024 * 1024;

export function fileSizeText(bytes) {
  if (bytes >= MB) return `${fmt(Math.round((bytes / MB) * 10) / 10)} مگابایت`;
  if (bytes >= KB) return `${fmt(Math.round(bytes / KB))} کیلوبایت`;
  return `${fmt(bytes)} بایت`;
}
