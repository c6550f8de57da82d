// The names of the sync folder's files, and what a listed file is. Each PC
// writes only files named after its own device id, so no two PCs ever
// write one file and a sync service never has to pick between them.

export const CHANGES_SUFFIX = '.changes.jsonl';
export const SNAPSHOT_SUFFIX = '.snapshot.json';
const PICTURE_TYPES = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/webp': 'webp', 'image/gif': 'gif' };

export function changesName(deviceId) {
  return deviceId + CHANGES_SUFFIX;
}

export function snapshotName(deviceId) {
  return deviceId + SNAPSHOT_SUFFIX;
}

// A temporary name a whole file is written under before its rename. The
// token is fixed per PC, so a write that broke off is started over.
export function temporaryName(name, deviceId) {
  return name + '.' + deviceId.replace(/-/g, '').slice(0, 32) + '.tmp';
}

export function pictureExtension(type) {
  return PICTURE_TYPES[type] || null;
}

export function pictureName(sha256, type) {
  const ext = pictureExtension(type);
  return ext ? 'pictures/' + sha256 + '.' + ext : null;
}

export function pictureTypeOf(name) {
  const ext = name.slice(name.lastIndexOf('.') + 1);
  return Object.keys(PICTURE_TYPES).find((t) => PICTURE_TYPES[t] === ext) || null;
}

/**
 * The folder's listing (the host's { files, others }) sorted out:
 * { changes: [{ device, name, size }], snapshots: [...], pictures: Set of
 * names, unknown: [names] } — unknown are files of no kind we write (a
 * sync service's conflict copies among them), left alone and named.
 */
export function sortListing(listing) {
  const changes = [];
  const snapshots = [];
  const pictures = new Set();
  for (const file of listing.files || []) {
    if (file.kind === 'changes') changes.push({ device: file.name.slice(0, -CHANGES_SUFFIX.length), name: file.name, size: file.size });
    else if (file.kind === 'snapshot') snapshots.push({ device: file.name.slice(0, -SNAPSHOT_SUFFIX.length), name: file.name, size: file.size });
    else if (file.kind === 'picture') pictures.add(file.name);
  }
  return { changes, snapshots, pictures, unknown: (listing.others || []).slice(), unknownCount: listing.otherCount || 0 };
}
