// The change report of an import: which products are new, and which
// changed price or availability, against a snapshot of the list before it.

export function xlsxChangeKey(p) {
  const sku = p.sku == null ? '' : String(p.sku);
  return (sku !== '' ? sku : (p.name == null ? '' : String(p.name))).toLowerCase();
}

function xlsxPriceChanged(before, after) {
  const a = Number(before);
  const b = Number(after);
  return a !== b && !(Number.isNaN(a) && Number.isNaN(b));
}

// Sets the fields of `stamp` on `p`; says whether any of them changed.
function xlsxApplyStamp(p, stamp, beforeChange) {
  let changes = false;
  for (const key in stamp) {
    if (key in p && Object.is(p[key], stamp[key])) continue;
    if (!changes) beforeChange(p);
    changes = true;
    p[key] = stamp[key];
  }
  return changes;
}

// Only price and status are compared, so the snapshot keeps only those;
// of several products with one key the last one counts.
export function changeSnapshot(list) {
  const snapshot = new Map();
  for (const p of list) snapshot.set(xlsxChangeKey(p), { price: p.price, status: p.status });
  return snapshot;
}

// Walks the whole list against the snapshot: counts new products, price and
// status changes, and stamps them with the report's time; beforeChange(p)
// runs before a product is stamped. `stamped` holds the products it changed.
export function xlsxStampChanges(list, snapshot, now, beforeChange = () => {}) {
  const result = { added: 0, priced: 0, restated: 0, stamped: [] };
  for (const p of list) {
    const before = snapshot.get(xlsxChangeKey(p));
    let stamp = null;
    if (!before) {
      result.added++;
      stamp = { isNew: true, updatedAt: now };
    } else {
      if (xlsxPriceChanged(before.price, p.price)) {
        result.priced++;
        stamp = { previousPrice: before.price, updatedAt: now };
      }
      if (p.status !== before.status) {
        result.restated++;
        stamp = Object.assign(stamp || {}, { updatedAt: now });
      }
    }
    if (stamp && xlsxApplyStamp(p, stamp, beforeChange)) result.stamped.push(p);
  }
  return result;
}
