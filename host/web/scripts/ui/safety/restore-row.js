// One line of a list of saved data to restore (the safety copies, the
// backup folder's files): its time, why it was made, its product count, and
// "بازگردانی", which carries the line's index.

export function restoreRow(index, time, reason, count) {
  const row = document.createElement('div');
  row.className = 'copy-row';
  for (const [className, text] of [['copy-time', time], ['copy-reason', reason], ['copy-count', count]]) {
    const cell = document.createElement('span');
    cell.className = className;
    cell.textContent = text;
    row.append(cell);
  }
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'btn small';
  button.dataset.index = String(index);
  button.textContent = 'بازگردانی';
  row.append(button);
  return row;
}
