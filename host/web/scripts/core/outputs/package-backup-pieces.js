// The export package's backup text (packageBackupText) made piece by piece,
// one product at a time, by the backups' own writer.

import { BACKUP_VERSION } from '../safety/backup-file.js';
import { backupPieces } from '../safety/backup-pieces.js';

// Yields texts whose concatenation equals packageBackupText of the same record.
export function packageBackupPieces({ settings, categories, products, adText }) {
  return backupPieces([['version', BACKUP_VERSION], ['settings', settings], ['categories', categories]], products, [['adText', adText]]);
}
