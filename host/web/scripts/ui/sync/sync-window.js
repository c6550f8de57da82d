// The window «همگام‌سازی با رایانه‌های دیگر»: the folder and this PC's
// name, start and stop, the state line (last sync, the other PCs and their
// last change, what waits, files left alone, a clock that looks wrong),
// and joining a folder that already holds a shop.

import { openDialog, closeDialog, dialogIsOpen } from '../app/dialogs.js';
import { showNotice, hideNotice } from '../app/notices.js';
import { thisDevice, deviceName, setDeviceName } from '../../data/device.js';
import { hostFolder } from '../../data/sync-host.js';
import { lookAtFolder, joinFolder } from '../../data/sync-join.js';
import { syncStatus, stopSync, syncIsRunning, runSync } from '../../data/sync-run.js';
import { syncState, loadSyncState } from '../../data/sync-state.js';
import { products } from '../../data/store.js';
import { esc, fmt } from '../../core/text/format.js';
import { stampTime } from '../../core/history/hlc.js';
import { errorText } from '../../core/text/error-text.js';

const DAY_MS = 24 * 3600 * 1000;

function timeText(at) {
  const ms = typeof at === 'string' && /^\d{4}-/.test(at) ? stampTime(at) : NaN;
  return Number.isFinite(ms) ? new Date(ms).toLocaleString('fa-IR') : new Date(at).toLocaleString('fa-IR');
}

function problemText(e) {
  if (!e) return '';
  if (e.code === 'folder-unreachable' || e.code === 'no-such-folder') return 'پوشه در دسترس نیست؛ تغییرات منتظر می‌مانند و پس از برگشتن پوشه فرستاده می‌شوند.';
  return 'خطا در همگام‌سازی: ' + errorText(e);
}

function stateText(s) {
  if (!s.running) return s.folder && syncState.meta.joined ? 'همگام‌سازی متوقف است.' : 'همگام‌سازی روشن نیست.';
  const parts = [s.lastSync ? 'آخرین همگام‌سازی: ' + new Date(s.lastSync).toLocaleString('fa-IR') : 'در حال همگام‌سازی…'];
  parts.push(s.waiting ? fmt(s.waiting) + ' تغییر در انتظار فرستادن' : 'تغییری در انتظار نیست');
  if (s.problem) parts.push(problemText(s.problem));
  if (s.broken) parts.push(fmt(s.broken) + ' سطر خراب در فایل‌ها خوانده نشد');
  if (s.refused.length) parts.push(fmt(s.refused.length) + ' تغییر از نسخه تازه‌تر برنامه منتظر به‌روزرسانی این رایانه است');
  return parts.join(' — ');
}

function devicesMarkup(s) {
  const me = thisDevice().id;
  return Object.entries(s.devices).filter(([id]) => id !== me).map(([id, d]) => {
    const ahead = s.clockAhead[id];
    const clock = ahead ? ` — ساعت این رایانه حدود ${fmt(Math.round(ahead / (ahead > DAY_MS ? DAY_MS : 3600 * 1000)))} ${ahead > DAY_MS ? 'روز' : 'ساعت'} جلوتر به نظر می‌رسد` : '';
    return `<li>${esc(d.name || 'رایانه دیگر')}: آخرین تغییر ${esc(timeText(d.at))}${esc(clock)}</li>`;
  }).join('');
}

// The window's state: the line, the other PCs, the buttons, files left alone.
function drawState(el) {
  const s = syncStatus();
  el('syncState').textContent = stateText(s);
  el('syncDevices').innerHTML = devicesMarkup(s);
  el('syncStart').hidden = s.running;
  el('syncStop').hidden = !s.running;
  el('syncFolder').disabled = s.running;
  const unknown = el('syncUnknown');
  unknown.hidden = !s.unknownCount;
  if (s.unknownCount) unknown.textContent = 'فایل‌هایی که از این برنامه نیستند (مانند نسخه‌های ناهمخوانی سرویس همگام‌سازی) دست نخورده ماندند: ' + s.unknown.join('، ') + (s.unknownCount > s.unknown.length ? ' …' : '');
}

// A folder that holds a shop already: whose, how many, and the choices.
function showJoinOffer(el, look) {
  const { snapshot, match } = look;
  const count = fmt(snapshot.products.length);
  const whose = snapshot.device.name || 'رایانه دیگر';
  let text = `این پوشه لیست «${whose}» را با ${count} کالا دارد.`;
  if (match) {
    text += ` ادغام: ${fmt(match.pairs.length)} کالا با کالاهای این رایانه یکی شناخته شد (با کلید، کد SKU یا نام)، ${fmt(match.onlyThere.length)} کالا از پوشه اضافه می‌شود و ${fmt(match.onlyHere.length)} کالای فقط این رایانه به پوشه می‌رود؛ برای کالاهای یکی‌شده مقدارهای پوشه می‌ماند. پیش از ادغام یا جایگزینی، نسخه ایمنی گرفته می‌شود.`;
  }
  el('syncJoinText').textContent = text;
  el('syncTake').hidden = !!match;
  el('syncMerge').hidden = !match;
  el('syncReplace').hidden = !match;
  el('syncJoin').hidden = false;
}

export function createSyncWindow(root, { ask, tell, openClashes }) {
  const el = (id) => root.querySelector('#' + id);
  let look = null;

  const draw = () => drawState(el);
  const showJoin = () => showJoinOffer(el, look);

  async function join(how) {
    el('syncJoin').hidden = true;
    el('syncState').textContent = 'در حال پیوستن به پوشه…';
    try {
      await joinFolder(look, how);
    } catch (e) {
      tell('خطا در همگام‌سازی: ' + errorText(e));
    }
    draw();
  }

  async function start() {
    try {
      setDeviceName(el('syncDeviceName').value);
      look = await lookAtFolder(el('syncFolder').value.trim());
      el('syncFolder').value = look.folder;
    } catch (e) {
      tell('خطا در همگام‌سازی: ' + errorText(e));
      return;
    }
    if (look.joinedHere || !look.snapshot) await join('prepare');
    else if (!products.length) await join('take');
    else showJoin();
  }

  el('syncStart').addEventListener('click', start);
  el('syncTake').addEventListener('click', () => join('take'));
  el('syncMerge').addEventListener('click', () => join('merge'));
  el('syncReplace').addEventListener('click', () => {
    if (ask('لیست این رایانه با لیست پوشه جایگزین شود؟ پیش از آن نسخه ایمنی گرفته می‌شود.')) join('replace');
  });
  el('syncStop').addEventListener('click', async () => {
    await stopSync();
    draw();
  });
  el('syncDeviceName').addEventListener('change', () => {
    try {
      setDeviceName(el('syncDeviceName').value);
    } catch (e) {
      tell(errorText(e));
    }
  });
  el('openClashes').addEventListener('click', openClashes);
  el('closeSync').addEventListener('click', () => closeDialog('syncModal'));
  return {
    update(change) {
      if (change.syncStatus && dialogIsOpen(el('syncModal'))) draw();
      if (change.newClashes) {
        showNotice('sync-clash', fmt(change.newClashes.length) + ' ناهمخوانی میان این رایانه و رایانه دیگر پیدا شد.', [
          { label: 'ناهمخوانی‌ها', run: () => { hideNotice('sync-clash'); openClashes(); } },
        ]);
      }
    },
    async open() {
      await loadSyncState();
      el('syncDeviceName').value = thisDevice().name || deviceName();
      if (!el('syncFolder').value) {
        const folder = syncState.meta.folder || (await hostFolder().catch(() => ({}))).defaultFolder || '';
        el('syncFolder').value = folder;
      }
      el('syncJoin').hidden = true;
      draw();
      openDialog('syncModal', { focus: syncIsRunning() ? 'syncStop' : 'syncStart', onEscape: () => closeDialog('syncModal') });
    },
    // Sync that ran when the page closed runs again once this window holds the data.
    async resume() {
      await loadSyncState();
      if (syncState.meta.running && syncState.meta.joined && syncState.meta.folder && !syncIsRunning()) await runSync().catch(() => {});
    },
  };
}
