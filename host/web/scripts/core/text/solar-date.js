// Solar Hijri dates as a user types them («۱۴۰۵/۱۰/۱۵», digits of every
// script, «/», «-» or «.» between the parts), turned into the Gregorian day
// they name. The conversion is the arithmetic one (the 33-year cycles), which
// matches the calendar's official leap years from 1178 to 1634.

import { toAsciiDigits } from './text-fold.js';

function div(a, b) {
  return Math.floor(a / b);
}

// The Gregorian { year, month, day } of a Solar Hijri date.
export function solarToGregorian(jy, jm, jd) {
  let gy = jy <= 979 ? 621 : 1600;
  let y = jy - (jy <= 979 ? 0 : 979);
  let days = 365 * y + div(y, 33) * 8 + div((y % 33) + 3, 4) + 78 + jd + (jm < 7 ? (jm - 1) * 31 : (jm - 7) * 30 + 186);
  gy += 400 * div(days, 146097);
  days %= 146097;
  if (days > 36524) {
    gy += 100 * div(--days, 36524);
    days %= 36524;
    if (days >= 365) days++;
  }
  gy += 4 * div(days, 1461);
  days %= 1461;
  if (days > 365) {
    gy += div(days - 1, 365);
    days = (days - 1) % 365;
  }
  const leap = (gy % 4 === 0 && gy % 100 !== 0) || gy % 400 === 0;
  const months = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  let gm = 0;
  let gd = days + 1;
  while (gm < 12 && gd > months[gm]) gd -= months[gm++];
  return { year: gy, month: gm + 1, day: gd };
}

/**
 * A typed Solar Hijri date as { year, month, day } (Gregorian), or null for
 * text that is no date (a month past 12, a day past its month).
 */
export function readSolarDate(text) {
  const m = /^\s*(\d{3,4})\s*[/\-.]\s*(\d{1,2})\s*[/\-.]\s*(\d{1,2})\s*$/.exec(toAsciiDigits(String(text || '')));
  if (!m) return null;
  const [jy, jm, jd] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (jm < 1 || jm > 12 || jd < 1 || jd > (jm <= 6 ? 31 : 30)) return null;
  const g = solarToGregorian(jy, jm, jd);
  // Esfand 30 exists only in a leap year: the day after Esfand 29 is then Farvardin 1.
  if (jm === 12 && jd === 30) {
    const next = solarToGregorian(jy + 1, 1, 1);
    if (next.year === g.year && next.month === g.month && next.day === g.day) return null;
  }
  return g;
}
