// The one gate every write to the shop's data passes: only the window that
// holds the data may write (see tab-lock.js), and the gate knows which writes
// and operations are still under way, so that handing the data to another
// window waits for them.

import { announce } from './changes.js';

export const NOT_ACTIVE_MESSAGE = 'این پنجره اکنون فعال نیست؛ برنامه در پنجره دیگری باز است. برای ادامه، «استفاده در این پنجره» را بزنید.';

let writesAllowed = false;
let running = 0;          // writes and operations not yet finished
let idleWaiters = [];
const writtenListeners = [];

export function allowWrites(allowed) {
  writesAllowed = allowed;
}

export function writesAreAllowed() {
  return writesAllowed;
}

function refuseUnlessAllowed() {
  if (!writesAllowed) throw new Error(NOT_ACTIVE_MESSAGE);
}

function finished() {
  running--;
  if (running === 0) {
    const waiters = idleWaiters;
    idleWaiters = [];
    for (const resolve of waiters) resolve();
  }
}

// Writes that only tidy what is stored (at start-up) tell no one.
let tidying = 0;

function written() {
  if (tidying) return;
  for (const listener of writtenListeners) {
    try { listener(); } catch (e) { /* a listener's trouble is not the write's */ }
  }
  announce({ written: true });
}

// Runs an asynchronous write; refused at once when writes are not allowed.
// A write beside the shop's data (a safety copy) is `quiet`: it tells no
// one that the data changed.
export async function guardWrite(write, { quiet = false } = {}) {
  refuseUnlessAllowed();
  running++;
  try {
    const result = await write();
    if (!quiet) written();
    return result;
  } finally {
    finished();
  }
}

// Runs a synchronous write (localStorage); throws when writes are not allowed.
// A `quiet` one (beside the shop's data) tells no one.
export function guardWriteNow(write, { quiet = false } = {}) {
  refuseUnlessAllowed();
  const result = write();
  if (!quiet) written();
  return result;
}

// Runs an operation made of several writes: a hand-over waits until it ends.
export async function whileBusy(operation) {
  running++;
  try {
    return await operation();
  } finally {
    finished();
  }
}

export function whenIdle() {
  if (running === 0) return Promise.resolve();
  return new Promise((resolve) => idleWaiters.push(resolve));
}

export function onWritten(listener) {
  writtenListeners.push(listener);
}

// Runs start-up's tidying writes (settings and categories written back):
// they are no change of the user's to announce or back up.
export async function asTidying(operation) {
  tidying++;
  try {
    return await operation();
  } finally {
    tidying--;
  }
}
