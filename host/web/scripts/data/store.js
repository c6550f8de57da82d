// The page's state: the whole product list, the part of it the list shows,
// and the product open in the editor. Other modules read these bindings and
// change them only through the functions here.

import { announce } from './changes.js';

export let products = [];   // the whole database, ordered by id after start-up
export let filtered = [];   // what the list shows after search, filters and sort
export let editId = null;   // product open in the editor, null for a new one

export function setProducts(list) {
  products = list;
}

// The views hear each time the list shows another set of products (a
// search, a filter, a sort, or a change of the data) as a change { shown }.
export function setFiltered(list) {
  filtered = list;
  announce({ shown: true });
}

export function setEditId(id) {
  editId = id;
}

export function appendProduct(p) {
  products.push(p);
}

// Takes the product out of the list; returns where it stood, or -1.
export function takeOutProduct(p) {
  const at = products.indexOf(p);
  if (at >= 0) products.splice(at, 1);
  return at;
}

export function putBackProduct(p, at) {
  products.splice(Math.min(at, products.length), 0, p);
}

export function findProduct(id) {
  return products.find((x) => String(x.id) === String(id));
}

// One more than the largest id in memory (ids that are not numbers count as 0).
export function nextId() {
  let max = 0;
  for (const p of products) {
    const id = Number(p.id);
    if (id > max) max = id;
  }
  return max + 1;
}
