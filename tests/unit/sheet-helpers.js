// Hand-made spreadsheet packages for the reader tests: the parts given
// replace or add to a minimal workbook of one sheet.
import JSZip from 'jszip';

const MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const PKG = 'http://schemas.openxmlformats.org/package/2006/relationships';

export function worksheet(sheetData, after = '') {
  return `<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="${MAIN}" xmlns:r="${REL}"><sheetData>${sheetData}</sheetData>${after}</worksheet>`;
}

export function workbookXml(sheets, properties = '') {
  return `<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="${MAIN}" xmlns:r="${REL}">${properties}<sheets>`
    + sheets.map((s, i) => `<sheet name="${s.name}" sheetId="${i + 1}" r:id="${s.id}"${s.state ? ` state="${s.state}"` : ''}/>`).join('')
    + '</sheets></workbook>';
}

export function relsXml(rels) {
  return `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="${PKG}">`
    + rels.map((r) => `<Relationship Id="${r.id}" Type="${REL}/${r.type}" Target="${r.target}"${r.external ? ' TargetMode="External"' : ''}/>`).join('')
    + '</Relationships>';
}

// Inline-string and number cells from values: a row of [ref, value] pairs.
export function rowXml(r, cells) {
  return `<row r="${r}">` + cells.map(([ref, v]) => (typeof v === 'number'
    ? `<c r="${ref}"><v>${v}</v></c>`
    : `<c r="${ref}" t="inlineStr"><is><t>${v}</t></is></c>`)).join('') + '</row>';
}

export async function xlsxPackage(parts = {}, { compression = 'DEFLATE' } = {}) {
  const zip = new JSZip();
  const all = {
    '[Content_Types].xml': '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
    '_rels/.rels': relsXml([{ id: 'rId1', type: 'officeDocument', target: 'xl/workbook.xml' }]),
    'xl/workbook.xml': workbookXml([{ name: 'Sheet1', id: 'rId1' }]),
    'xl/_rels/workbook.xml.rels': relsXml([{ id: 'rId1', type: 'worksheet', target: 'worksheets/sheet1.xml' }]),
    'xl/worksheets/sheet1.xml': worksheet(''),
    ...parts,
  };
  for (const [path, text] of Object.entries(all)) if (text !== null) zip.file(path, text);
  return zip.generateAsync({ type: 'uint8array', compression });
}

export async function odsPackage(contentXml) {
  const zip = new JSZip();
  zip.file('mimetype', 'application/vnd.oasis.opendocument.spreadsheet');
  zip.file('content.xml', contentXml);
  return zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
}

export function odsContent(tables) {
  return '<?xml version="1.0" encoding="UTF-8"?><office:document-content '
    + 'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    + 'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" '
    + 'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0">'
    + `<office:body><office:spreadsheet>${tables}</office:spreadsheet></office:body></office:document-content>`;
}

// The links of a read sheet as plain arrays, for deepEqual.
export function linksOf(sheet) {
  return [...sheet.links].map(([row, cols]) => [row, [...cols]]);
}

// Runs fn with the platform's inflater hidden, so JSZip inflates.
export async function withoutPlatformInflater(fn) {
  const platform = globalThis.DecompressionStream;
  globalThis.DecompressionStream = undefined;
  try {
    return await fn();
  } finally {
    globalThis.DecompressionStream = platform;
  }
}
