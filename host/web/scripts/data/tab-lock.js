// One window at a time holds the shop's data. Every window of the page in
// this browser shares one database, and two windows writing from their own
// copies of the list would undo each other's changes; so the window that
// holds the lock writes, and the others only show the list, re-read after
// each change, until the user takes the data over in one of them.
//
// A window that opens (or is told to take over) asks the holder through a
// broadcast; the holder writes what is still pending, waits for its writes
// and operations to end, stops writing, then lets go of the lock, and only
// then does the new window read the data.
//
// A window that another site's page opened (the host marks such an opening,
// see openedByAnotherSite) does not ask: while another window holds the
// data it starts showing them only, so a page elsewhere cannot take them
// from the window the shop is working in. Every window that only shows the
// data looks, twice a second, whether the holder is gone (closed, crashed,
// discarded); the first to find the lock free takes the data by itself.

import { allowWrites, whenIdle, whileBusy, onWritten } from './write-guard.js';

const LOCK_NAME = 'tovrelin-data-window';
const CHANNEL_NAME = 'tovrelin-windows';
const WAITING_NOTICE_AFTER = 1500;
const REREAD_DELAY = 250;
const HOLDER_LOOK_EVERY = 500;
// The lock goes only once the holder's page is gone, a little after it says so.
const GONE_LOOKS = [20, 100, 250];
// The host's mark, in the page's own navigation timing, of an opening that
// another site's page started.
const OPENED_ELSEWHERE_MARK = 'opened-by-another-site';

let hooks = null;
let channel = null;
let state = 'starting'; // waiting, active, handing-over, passive
let letGo = null;
let rereadTimer = null;
let rereadWhenShown = false;
let holderWatch = null;
let lookingForHolder = false;
const handOverSteps = [];

function post(type) {
  try { channel.postMessage({ type }); } catch (e) { /* the channel is gone with the page */ }
}

// Runs before the data are handed to another window (writing what waits on
// a timer, say); may return a promise.
export function beforeHandOver(step) {
  handOverSteps.push(step);
}

export function windowState() {
  return state;
}

async function handOver() {
  state = 'handing-over';
  hooks.handingOver();
  for (const step of handOverSteps) {
    try { await step(); } catch (e) { /* its own message was shown; hand over what is stored */ }
  }
  await whenIdle();
  allowWrites(false);
  state = 'passive';
  const release = letGo;
  letGo = null;
  release();
  hooks.passive();
  watchHolder();
}

function rereadSoon() {
  clearTimeout(rereadTimer);
  if (document.hidden) {
    rereadWhenShown = true;
    return;
  }
  rereadTimer = setTimeout(() => {
    if (state === 'passive') hooks.othersChanged();
  }, REREAD_DELAY);
}

function onMessage(ev) {
  const type = ev.data && ev.data.type;
  if (type === 'want' && state === 'active') handOver();
  // Another window got the lock first: ask it in turn.
  else if (type === 'active' && state === 'waiting') post('want');
  else if (type === 'changed' && state === 'passive') rereadSoon();
  // The holder's page is going: look at once rather than at the next turn.
  else if (type === 'gone' && state === 'passive') {
    for (const after of GONE_LOOKS) setTimeout(lookForHolder, after);
  }
}

// Whether another site's page opened this window (the browser tells the host
// by the request's Sec-Fetch-Site, and the host tells the page).
export function openedByAnotherSite() {
  try {
    const [navigation] = performance.getEntriesByType('navigation');
    return !!navigation && (navigation.serverTiming || []).some((t) => t.name === OPENED_ELSEWHERE_MARK);
  } catch (e) {
    return false;
  }
}

// This window now holds the lock; `release` lets it go.
function becomeActive(release, activatedHook) {
  letGo = release;
  state = 'active';
  stopWatchingHolder();
  allowWrites(true);
  post('active');
  return whileBusy(activatedHook);
}

// Takes the lock when nobody holds it or waits for it; false when somebody does.
function takeIfFree(activatedHook) {
  return new Promise((resolve, reject) => {
    navigator.locks.request(LOCK_NAME, { ifAvailable: true }, (lock) => {
      // The user asked for the data meanwhile: that request takes them.
      if (!lock || (state !== 'passive' && state !== 'starting')) {
        resolve(false);
        return undefined;
      }
      return new Promise((release) => {
        resolve(becomeActive(release, activatedHook).then(() => true));
      });
    }).catch(reject);
  });
}

function lookForHolder() {
  if (lookingForHolder || state !== 'passive') return;
  lookingForHolder = true;
  takeIfFree(() => hooks.holderGone())
    .catch(() => false)
    .finally(() => { lookingForHolder = false; });
}

function watchHolder() {
  stopWatchingHolder();
  holderWatch = setInterval(lookForHolder, HOLDER_LOOK_EVERY);
}

function stopWatchingHolder() {
  clearInterval(holderWatch);
  holderWatch = null;
}

// Takes the data over: resolves once this window holds them and the
// `activated` hook has run.
export function takeOver() {
  if (state !== 'passive' && state !== 'starting') return Promise.resolve();
  state = 'waiting';
  const notice = setTimeout(() => { if (state === 'waiting') hooks.waiting(); }, WAITING_NOTICE_AFTER);
  return new Promise((resolve, reject) => {
    navigator.locks.request(LOCK_NAME, () => new Promise((release) => {
      clearTimeout(notice);
      resolve(becomeActive(release, () => hooks.activated()));
    })).catch(reject);
    post('want');
  });
}

// A window opened by another site takes the data only when no window holds
// them; otherwise it shows them (the `openedElsewhere` hook) and waits for
// the user to ask, or for the holder to go.
async function startOpenedElsewhere() {
  if (await takeIfFree(() => hooks.activated())) return;
  state = 'passive';
  watchHolder();
  await hooks.openedElsewhere();
}

// hooks: activated() (read the data; may return a promise), handingOver(),
// passive(), waiting(), othersChanged() (re-read without writing),
// openedElsewhere() (show the data of another window, which kept them),
// holderGone() (the data taken after the window holding them went).
export function startTabLock(windowHooks) {
  hooks = windowHooks;
  if (!navigator.locks || typeof BroadcastChannel !== 'function') {
    // Nothing to share the data with: this window holds them alone.
    state = 'active';
    allowWrites(true);
    return Promise.resolve(hooks.activated());
  }
  channel = new BroadcastChannel(CHANNEL_NAME);
  channel.addEventListener('message', onMessage);
  onWritten(() => { if (state === 'active' || state === 'handing-over') post('changed'); });
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && rereadWhenShown) {
      rereadWhenShown = false;
      rereadSoon();
    }
  });
  window.addEventListener('pagehide', (ev) => {
    if (!ev.persisted && (state === 'active' || state === 'handing-over')) post('gone');
  });
  if (openedByAnotherSite()) return startOpenedElsewhere();
  return takeOver();
}
