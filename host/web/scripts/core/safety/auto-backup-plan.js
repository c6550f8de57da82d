// The automatic-backup folder's files: their names by Solar Hijri date, which
// of them are ours, and which the bounds remove. One daily file (rewritten
// during the day) and one file per operation that replaced data; other
// files in the folder are never touched.

export const AUTO_BACKUP_INTERVAL = 10 * 60 * 1000;
export const DAILY_FILES_KEPT = 30;
export const BEFORE_FILES_KEPT = 10;

const NAME_START = 'Tovrelin-Auto-';
const NAME = /^Tovrelin-Auto-(\d{4})-(\d\d)-(\d\d)(?:-(\d{9})-([a-z-]+))?\.json$/;

const solarFormat = new Intl.DateTimeFormat('en-u-ca-persian-nu-latn', {
  year: 'numeric', month: '2-digit', day: '2-digit',
  hour: '2-digit', minute: '2-digit', second: '2-digit', hourCycle: 'h23',
});

// The local Solar Hijri date and time as zero-padded Latin-digit texts.
export function solarParts(date) {
  const parts = {};
  for (const { type, value } of solarFormat.formatToParts(date)) parts[type] = value;
  return { year: parts.year, month: parts.month, day: parts.day, hour: parts.hour, minute: parts.minute, second: parts.second };
}

function solarDay(date) {
  const p = solarParts(date);
  return p.year + '-' + p.month + '-' + p.day;
}

export function dailyBackupName(date) {
  return NAME_START + solarDay(date) + '.json';
}

export function beforeBackupName(date, reason) {
  const p = solarParts(date);
  const ms = String(date.getMilliseconds()).padStart(3, '0');
  return NAME_START + solarDay(date) + '-' + p.hour + p.minute + p.second + ms + '-' + reason + '.json';
}

// { kind: 'daily' | 'before', order, reason } for one of our names, else null.
// `order` sorts the files of one kind from old to new.
export function autoBackupNameInfo(name) {
  const m = NAME.exec(name);
  if (!m) return null;
  const day = m[1] + m[2] + m[3];
  return m[4] ? { kind: 'before', order: day + m[4], reason: m[5] } : { kind: 'daily', order: day, reason: null };
}

// The names that fall out of the bounds: all but the newest daily files and
// the newest pre-operation files.
export function autoBackupNamesToRemove(names) {
  const remove = [];
  for (const [kind, kept] of [['daily', DAILY_FILES_KEPT], ['before', BEFORE_FILES_KEPT]]) {
    const ours = names.map((name) => ({ name, info: autoBackupNameInfo(name) }))
      .filter((f) => f.info && f.info.kind === kind)
      .sort((x, y) => (x.info.order < y.info.order ? 1 : x.info.order > y.info.order ? -1 : 0));
    for (const f of ours.slice(kept)) remove.push(f.name);
  }
  return remove;
}
