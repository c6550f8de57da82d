// The line beside the output buttons that follows an output being made
// (pictures prepared, the package compressed) and tells the size of the file
// once it is saved.

import { say } from '../app/live-status.js';

export function showOutputStatus(text) {
  const line = document.getElementById('outputStatus');
  if (line) line.textContent = text;
  say(text);
}
