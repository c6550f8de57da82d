// What a cell of a read sheet holds: text, a number, a date
// ({ date: 'YYYY-MM-DD' }) or a formula whose file kept no value
// ({ formula }). The readers make them; the import reads them.

export function dateCell(text) {
  return { date: text };
}

export function formulaCell(formula) {
  return { formula: formula || '' };
}

export function isDateCell(cell) {
  return cell !== null && typeof cell === 'object' && 'date' in cell;
}

export function isFormulaCell(cell) {
  return cell !== null && typeof cell === 'object' && 'formula' in cell;
}

// A cell as trimmed text: a date as its ISO day, a formula without value
// as nothing.
export function cellText(cell) {
  if (cell == null) return '';
  if (typeof cell === 'string') return cell.trim();
  if (typeof cell === 'number') return String(cell);
  if (isDateCell(cell)) return cell.date;
  return '';
}

export function isBlankCell(cell) {
  if (cell == null) return true;
  if (typeof cell === 'string') return cell.trim() === '';
  return false;
}

// A time of day as "HH:MM", with ":SS" when it has seconds.
export function timeText(hhmmss) {
  return hhmmss.endsWith(':00') ? hhmmss.slice(0, 5) : hhmmss;
}

// Excel day numbers count from 30 December 1899 (1 January 1904 in
// workbooks made on old Macs); the fraction is the time of day, given
// alone for a cell formatted as a time (`timeOnly`).
export function serialToDateText(serial, date1904 = false, timeOnly = false) {
  if (timeOnly && Number.isFinite(serial)) {
    const seconds = Math.round((serial - Math.floor(serial)) * 86400) % 86400;
    const two = (n) => String(n).padStart(2, '0');
    return timeText(two(Math.floor(seconds / 3600)) + ':' + two(Math.floor(seconds / 60) % 60) + ':' + two(seconds % 60));
  }
  // Excel counts a 29 February 1900 that never was.
  if (!date1904 && serial > 0 && serial < 61) serial += 1;
  const ms = Math.round((serial + (date1904 ? 1462 : 0)) * 86400000) + Date.UTC(1899, 11, 30);
  if (!Number.isFinite(ms) || Math.abs(ms) > 8.64e15) return String(serial);
  const iso = new Date(ms).toISOString();
  const time = iso.slice(11, 19);
  return time === '00:00:00' ? iso.slice(0, 10) : iso.slice(0, 10) + ' ' + timeText(time);
}

export function columnName(index) {
  let name = '';
  for (let n = index + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
  return name;
}
