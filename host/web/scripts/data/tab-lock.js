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

import { allowWrites, whenIdle, whileBusy, onWritten } from './write-guard.js';

const LOCK_NAME = 'tovrelin-data-window';
const CHANNEL_NAME = 'tovrelin-windows';
const WAITING_NOTICE_AFTER = 1500;
const REREAD_DELAY = 250;

let hooks = null;
let channel = null;
let state = 'starting'; // waiting, active, handing-over, passive
let letGo = null;
let rereadTimer = null;
let rereadWhenShown = false;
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
      letGo = release;
      state = 'active';
      allowWrites(true);
      post('active');
      resolve(whileBusy(() => hooks.activated()));
    })).catch(reject);
    post('want');
  });
}

// hooks: activated() (read the data; may return a promise), handingOver(),
// passive(), waiting(), othersChanged() (re-read without writing).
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
  return takeOver();
}
