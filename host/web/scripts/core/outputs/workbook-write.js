// The Excel workbook of a product list: fixed SpreadsheetML templates filled
// with the rows as text, packed by makeZip (stored, no shared strings).

import { CALL_FOR_PRICE, callsForPrice, groupLabel, normalizedUrl } from '../product/product.js';
import { makeZip } from './zip.js';
import { sortByTexts } from '../text/text-order.js';

export const XLSX_NAME = 'Tovrelin-Price-List.xlsx';
export const XLSX_XML_HEAD = '<?xml version="1.0" encoding="UTF-8"?>';
export const XLSX_NS_MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
export const XLSX_NS_REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
export const XLSX_NS_PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships';
// Excel's limit for the text of one cell; a longer one makes Excel repair
// the workbook and LibreOffice cut it without a word.
export const XLSX_CELL_LIMIT = 32767;
const XLSX_HYPERLINK_TYPE = XLSX_NS_REL + '/hyperlink';
const XLSX_SHEET_NAME = 'لیست قیمت';
const XLSX_VIEW_PRODUCT = 'مشاهده محصول';

// Columns A to H: header title and width. The import recognises our own
// workbook by these titles.
const XLSX_COLUMNS = [
  ['ردیف', 9],
  ['لینک محصول', 22],
  ['کد یا مدل', 20],
  ['نام کالا', 48],
  ['توضیحات', 42],
  ['دسته‌بندی', 28],
  ['قیمت (ریال)', 22],
  ['وضعیت', 18],
];
export const XLSX_TITLES = XLSX_COLUMNS.map(([title]) => title);

export const XLSX_STATIC_PARTS = {
  contentTypes: XLSX_XML_HEAD
    + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    + '<Default Extension="xml" ContentType="application/xml"/>'
    + '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    + '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    + '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
    + '</Types>',
  packageRels: XLSX_XML_HEAD
    + '<Relationships xmlns="' + XLSX_NS_PKG_REL + '">'
    + '<Relationship Id="rId1" Type="' + XLSX_NS_REL + '/officeDocument" Target="xl/workbook.xml"/>'
    + '</Relationships>',
  workbook: XLSX_XML_HEAD
    + '<workbook xmlns="' + XLSX_NS_MAIN + '" xmlns:r="' + XLSX_NS_REL + '">'
    + '<sheets><sheet name="' + XLSX_SHEET_NAME + '" sheetId="1" r:id="rId1"/></sheets>'
    + '</workbook>',
  workbookRels: XLSX_XML_HEAD
    + '<Relationships xmlns="' + XLSX_NS_PKG_REL + '">'
    + '<Relationship Id="rId1" Type="' + XLSX_NS_REL + '/worksheet" Target="worksheets/sheet1.xml"/>'
    + '<Relationship Id="rId2" Type="' + XLSX_NS_REL + '/styles" Target="styles.xml"/>'
    + '</Relationships>',
  // Formats: 0 plain cell, 1 header row, 2 category heading, 3 price.
  styles: XLSX_XML_HEAD
    + '<styleSheet xmlns="' + XLSX_NS_MAIN + '">'
    + '<fonts count="4">'
    + '<font><sz val="11"/><name val="Tahoma"/></font>'
    + '<font><b/><sz val="11"/><color rgb="FFFFFFFF"/><name val="Tahoma"/></font>'
    + '<font><b/><sz val="12"/><color rgb="FF0C4A6E"/><name val="Tahoma"/></font>'
    + '<font><b/><sz val="16"/><color rgb="FF17242B"/><name val="Tahoma"/></font>'
    + '</fonts>'
    // Excel takes fills 0 and 1 as "none" and "gray125" whatever the file
    // says there, so the two colours follow them.
    + '<fills count="4">'
    + '<fill><patternFill patternType="none"/></fill>'
    + '<fill><patternFill patternType="gray125"/></fill>'
    + '<fill><patternFill patternType="solid"><fgColor rgb="FF0C4A6E"/></patternFill></fill>'
    + '<fill><patternFill patternType="solid"><fgColor rgb="FFDCEEF3"/></patternFill></fill>'
    + '</fills>'
    + '<borders count="1"><border/></borders>'
    + '<cellStyleXfs count="1"><xf/></cellStyleXfs>'
    + '<cellXfs count="4">'
    + '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
    + '<xf numFmtId="0" fontId="1" fillId="2" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>'
    + '<xf numFmtId="0" fontId="2" fillId="3" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="right" vertical="center"/></xf>'
    + '<xf numFmtId="0" fontId="3" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>'
    + '</cellXfs>'
    + '</styleSheet>',
};

const XLSX_ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' };

// Characters XML 1.0 does not allow at all (control characters other than
// tab and line breaks, U+FFFE, U+FFFF): one of them, pasted into a
// description say, would make the whole workbook unreadable, so they go.
const XLSX_NOT_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g;

// Most texts have nothing to drop or escape; they pass as they are.
const XLSX_NEEDS_ESC = /[&<>"'\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/;

export function xmlEsc(value) {
  if (value == null) return '';
  const text = String(value);
  if (!XLSX_NEEDS_ESC.test(text)) return text;
  return text.replace(XLSX_NOT_XML, '').replace(/[&<>"']/g, (ch) => XLSX_ESC_MAP[ch]);
}

// A text cell's value within Excel's limit, counted in stats.cut when cut
// (never inside a surrogate pair). Shorter values pass as they are.
function fitCell(v, stats) {
  if (v == null || typeof v === 'number' || String(v).length <= XLSX_CELL_LIMIT) return v;
  const text = String(v).replace(XLSX_NOT_XML, '');
  if (text.length <= XLSX_CELL_LIMIT) return text;
  const end = /[\uD800-\uDBFF]/.test(text[XLSX_CELL_LIMIT - 1]) ? XLSX_CELL_LIMIT - 1 : XLSX_CELL_LIMIT;
  if (stats) stats.cut++;
  return text.slice(0, end);
}

// A number in plain decimal digits: no exponent, a fraction only when it has one.
function xlsxNumber(v) {
  const n = Number(v);
  if (!Number.isFinite(n) || n === 0) return '0';
  const s = String(n);
  return /e/i.test(s) ? n.toLocaleString('en-US', { useGrouping: false, maximumFractionDigits: 20 }) : s;
}

export function cell(v, ref, num = false, style = 0) {
  if (num) return '<c r="' + ref + '" s="' + style + '"><v>' + xlsxNumber(v) + '</v></c>';
  return '<c r="' + ref + '" s="' + style + '" t="inlineStr"><is><t>' + xmlEsc(v) + '</t></is></c>';
}

// Category, then name, in Persian collation; no category sorts first.
// `sort` may be a kept text order (see text-order.js).
export function xlsxOrder(list, sort = sortByTexts) {
  return sort(list, [(p) => p.category, (p) => p.name]);
}

// Long parts go to the zip writer as pieces of about this many UTF-16 units,
// each a run of whole rows: a text of megabytes built only to be copied and
// encoded once more cost an export more than the rows themselves.
const XLSX_PIECE_LENGTH = 1 << 16;

// The sheet's text before its rows, and its header row: the same for
// every list.
const XLSX_SHEET_HEAD = XLSX_XML_HEAD
  + '<worksheet xmlns="' + XLSX_NS_MAIN + '" xmlns:r="' + XLSX_NS_REL + '">'
  + '<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>'
  + '<sheetViews><sheetView rightToLeft="1" zoomScale="90" workbookViewId="0">'
  + '<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>'
  + '</sheetView></sheetViews>'
  + '<cols>' + XLSX_COLUMNS.map(([, width], i) =>
    '<col min="' + (i + 1) + '" max="' + (i + 1) + '" width="' + width + '" customWidth="1"/>').join('') + '</cols>'
  + '<sheetData>';
const XLSX_HEADER_ROW = '<row r="1" ht="28" customHeight="1">'
  + XLSX_TITLES.map((title, i) => cell(title, 'ABCDEFGH'[i] + '1', false, 1)).join('') + '</row>';

// One product's row r, numbered `number` in the list, under its group label.
function productRow(p, r, number, url, label, stats) {
  return '<row r="' + r + '">'
    + cell(number, 'A' + r, true)
    + cell(url !== '' ? XLSX_VIEW_PRODUCT : '', 'B' + r)
    + cell(fitCell(p.sku, stats), 'C' + r)
    + cell(fitCell(p.name, stats), 'D' + r)
    + cell(fitCell(p.description, stats), 'E' + r)
    + cell(fitCell(label, stats), 'F' + r)
    + (callsForPrice(p) ? cell(CALL_FOR_PRICE, 'G' + r, false, 3) : cell(p.price, 'G' + r, true, 3))
    + cell(fitCell(p.status, stats), 'H' + r)
    + '</row>';
}

// What follows the rows: the merged group headings, the hyperlinks (given
// as pieces, placed between the two texts returned) and the page setup.
function sheetTail(merges, mergeCount, linkCount) {
  return [
    '</sheetData>'
      + (mergeCount ? '<mergeCells count="' + mergeCount + '">' + merges + '</mergeCells>' : '')
      + (linkCount ? '<hyperlinks>' : ''),
    (linkCount ? '</hyperlinks>' : '')
      + '<pageMargins left="0.2" right="0.2" top="0.35" bottom="0.35" header="0.1" footer="0.1"/>'
      + '<pageSetup paperSize="9" orientation="portrait" fitToWidth="1" fitToHeight="0" horizontalDpi="300" verticalDpi="300"/>'
      + '</worksheet>',
  ];
}

function packageParts(sheet, rels, linkCount) {
  const parts = new Map([
    ['[Content_Types].xml', XLSX_STATIC_PARTS.contentTypes],
    ['_rels/.rels', XLSX_STATIC_PARTS.packageRels],
    ['xl/workbook.xml', XLSX_STATIC_PARTS.workbook],
    ['xl/_rels/workbook.xml.rels', XLSX_STATIC_PARTS.workbookRels],
    ['xl/styles.xml', XLSX_STATIC_PARTS.styles],
    ['xl/worksheets/sheet1.xml', sheet],
  ]);
  if (linkCount) {
    parts.set('xl/worksheets/_rels/sheet1.xml.rels',
      [XLSX_XML_HEAD + '<Relationships xmlns="' + XLSX_NS_PKG_REL + '">', ...rels, '</Relationships>']);
  }
  return parts;
}

// The package parts, in archive order, for the given products: the sheet
// and its link relations as arrays of pieces, the rest as texts. stats, when
// given, counts in stats.cut the cells cut at Excel's limit.
function xlsxPieces(list, stats, sort) {
  const sheet = [XLSX_SHEET_HEAD];
  let rows = XLSX_HEADER_ROW;
  let merges = '';
  let mergeCount = 0;
  const links = [];
  let linkRun = '';
  const rels = [];
  let relRun = '';
  let linkCount = 0;
  let r = 1;
  let number = 0;
  let heading = null;
  for (const p of xlsxOrder(list, sort)) {
    const label = groupLabel(p);
    if (label !== heading) {
      r++;
      rows += '<row r="' + r + '" ht="24" customHeight="1">' + cell(fitCell(label, stats), 'A' + r, false, 2) + '</row>';
      merges += '<mergeCell ref="A' + r + ':H' + r + '"/>';
      mergeCount++;
      heading = label;
    }
    r++;
    number++;
    // The same link the catalogue gives: http(s) only, so that no
    // "javascript:" or "data:" link reaches a cell.
    const url = normalizedUrl(p.url);
    rows += productRow(p, r, number, url, label, stats);
    if (rows.length >= XLSX_PIECE_LENGTH) {
      sheet.push(rows);
      rows = '';
    }
    if (url !== '') {
      const id = 'rId' + ++linkCount;
      linkRun += '<hyperlink ref="B' + r + '" r:id="' + id + '"/>';
      relRun += '<Relationship Id="' + id + '" Type="' + XLSX_HYPERLINK_TYPE + '" Target="' + xmlEsc(url) + '" TargetMode="External"/>';
      if (relRun.length >= XLSX_PIECE_LENGTH) {
        links.push(linkRun);
        rels.push(relRun);
        linkRun = '';
        relRun = '';
      }
    }
  }
  links.push(linkRun);
  rels.push(relRun);

  const [beforeLinks, afterLinks] = sheetTail(merges, mergeCount, linkCount);
  sheet.push(rows + beforeLinks);
  if (linkCount) sheet.push(...links);
  sheet.push(afterLinks);
  return packageParts(sheet, rels, linkCount);
}

// The package parts, in archive order, for the given products, each as one
// text; stats as for xlsxPieces.
export function xlsxParts(list, stats, sort) {
  const parts = new Map();
  for (const [name, content] of xlsxPieces(list, stats, sort)) parts.set(name, Array.isArray(content) ? content.join('') : content);
  return parts;
}

// The workbook of the given products, as a Blob; stats as for xlsxPieces.
export function makeWorkbook(list, stats, sort) {
  return makeZip(xlsxPieces(list, stats, sort));
}
