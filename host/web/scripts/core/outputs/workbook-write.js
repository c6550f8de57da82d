// The Excel workbook of a product list: fixed SpreadsheetML templates filled
// with the rows as text (no shared strings), compressed by makeDeflatedZip.
// Amounts are written in the shop's unit, named in each price title, as
// numbers shown with thousands separators, so that they still add up.

import { CALL_FOR_PRICE, callsForPrice, groupLabel, normalizedUrl, PRICE_FIELDS, PRICE_LABELS } from '../product/product.js';
import { RIAL, currencyLabelOf, unitFactorOf } from '../product/money.js';
import { makeDeflatedZip } from './zip.js';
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

// The titles our workbook had from the start, A to H: the import
// recognises our own workbooks, old and new, by them.
export const XLSX_TITLES = ['ردیف', 'لینک محصول', 'کد یا مدل', 'نام کالا', 'توضیحات', 'دسته‌بندی', 'قیمت (ریال)', 'وضعیت'];

// The prices a workbook carries: those of the catalogue's price mode (for
// customers), or all five (for the shop itself). A mode that shows the sale
// price in place of a missing partner or consumer price gets both columns,
// each with its own amount, so that importing the workbook changes nothing.
export const XLSX_ALL_PRICES = 'all';
export function workbookPriceFields(prices, priceMode) {
  if (prices === XLSX_ALL_PRICES) return PRICE_FIELDS.slice();
  switch (priceMode) {
    case 'sale': return ['price'];
    case 'wholesale': return ['wholesalePrice', 'price'];
    case 'consumer': return ['consumerPrice', 'price'];
    case 'all': return PRICE_FIELDS.slice();
    default: return ['price', 'discountPrice'];
  }
}

// The columns of a sheet, in order: [key, title, width]. A barcode column
// only when a product has a barcode; a price column per price field, its
// title naming the unit.
function sheetColumns(list, { currency, priceFields }) {
  const unit = currencyLabelOf(currency);
  const hasBarcode = list.some((p) => p.barcode != null && String(p.barcode).trim() !== '');
  return [
    ['number', 'ردیف', 9],
    ['link', 'لینک محصول', 22],
    ['sku', 'کد یا مدل', 20],
    ...(hasBarcode ? [['barcode', 'بارکد', 18]] : []),
    ['name', 'نام کالا', 48],
    ['description', 'توضیحات', 42],
    ['category', 'دسته‌بندی', 28],
    ...priceFields.map((field) => [field, PRICE_LABELS[field] + ' (' + unit + ')', 20]),
    ['status', 'وضعیت', 18],
  ];
}

function columnLetter(i) {
  return i < 26 ? String.fromCharCode(65 + i) : columnLetter(Math.floor(i / 26) - 1) + String.fromCharCode(65 + (i % 26));
}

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
  // Formats: 0 plain cell, 1 header row, 2 category heading, 3 a whole
  // amount (#,##0), 4 an amount with a fraction (a toman amount of an odd
  // number of rial). "Normal" is named as Excel's own files name it.
  styles: XLSX_XML_HEAD
    + '<styleSheet xmlns="' + XLSX_NS_MAIN + '">'
    + '<numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.##"/></numFmts>'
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
    + '<cellXfs count="5">'
    + '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
    + '<xf numFmtId="0" fontId="1" fillId="2" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>'
    + '<xf numFmtId="0" fontId="2" fillId="3" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="right" vertical="center"/></xf>'
    + '<xf numFmtId="3" fontId="3" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>'
    + '<xf numFmtId="164" fontId="3" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>'
    + '</cellXfs>'
    + '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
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

// The sheet's text before its rows, and its header row.
function sheetHead(columns, letters) {
  return XLSX_XML_HEAD
    + '<worksheet xmlns="' + XLSX_NS_MAIN + '" xmlns:r="' + XLSX_NS_REL + '">'
    + '<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>'
    + '<sheetViews><sheetView rightToLeft="1" zoomScale="90" workbookViewId="0">'
    + '<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>'
    + '</sheetView></sheetViews>'
    + '<cols>' + columns.map(([, , width], i) =>
      '<col min="' + (i + 1) + '" max="' + (i + 1) + '" width="' + width + '" customWidth="1"/>').join('') + '</cols>'
    + '<sheetData>'
    + '<row r="1" ht="28" customHeight="1">'
    + columns.map(([, title], i) => cell(title, letters[i] + '1', false, 1)).join('') + '</row>';
}

// An amount in the sheet's unit: a number cell, or an empty one for a
// price other than the sale price that the product does not have (so that
// importing the sheet leaves it without one). The sale price is 0 when absent.
function amountCell(p, field, ref, factor) {
  const stored = Number(p[field]);
  // A blank cell in the amount's format, so that a price typed there later looks the same.
  if (!(stored > 0)) return field === 'price' ? cell(0, ref, true, 3) : '<c r="' + ref + '" s="3"/>';
  const amount = stored / factor;
  return cell(amount, ref, true, Number.isInteger(amount) ? 3 : 4);
}

// One product's row r, numbered `number` in the list, under its group label.
function productRow(p, r, number, url, label, stats, sheet) {
  let row = '<row r="' + r + '">';
  sheet.columns.forEach(([key], i) => {
    const ref = sheet.letters[i] + r;
    if (key === 'number') row += cell(number, ref, true);
    else if (key === 'link') row += cell(url !== '' ? XLSX_VIEW_PRODUCT : '', ref);
    else if (key === 'category') row += cell(fitCell(label, stats), ref);
    // «تماس بگیرید» stands where any price would: never a stale amount.
    else if (PRICE_FIELDS.includes(key)) row += callsForPrice(p) ? cell(CALL_FOR_PRICE, ref, false, 3) : amountCell(p, key, ref, sheet.factor);
    else row += cell(fitCell(p[key], stats), ref);
  });
  return row + '</row>';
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

// What a workbook is made with: the shop's unit, and which prices
// (workbookPriceFields); the sale price in rial when not said.
function sheetShape(list, { currency = RIAL, priceFields = ['price'] } = {}) {
  const columns = sheetColumns(list, { currency, priceFields });
  const letters = columns.map((_, i) => columnLetter(i));
  return { columns, letters, last: letters[letters.length - 1], factor: unitFactorOf(currency) };
}

// The package parts, in archive order, for the given products: the sheet
// and its link relations as arrays of pieces, the rest as texts. stats, when
// given, counts in stats.cut the cells cut at Excel's limit; options as for
// sheetShape.
function xlsxPieces(list, stats, sort, options) {
  const shape = sheetShape(list, options);
  const linkColumn = shape.letters[shape.columns.findIndex(([key]) => key === 'link')];
  const sheet = [];
  let rows = sheetHead(shape.columns, shape.letters);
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
      merges += '<mergeCell ref="A' + r + ':' + shape.last + r + '"/>';
      mergeCount++;
      heading = label;
    }
    r++;
    number++;
    // The same link the catalogue gives: http(s) only, so that no
    // "javascript:" or "data:" link reaches a cell.
    const url = normalizedUrl(p.url);
    rows += productRow(p, r, number, url, label, stats, shape);
    if (rows.length >= XLSX_PIECE_LENGTH) {
      sheet.push(rows);
      rows = '';
    }
    if (url !== '') {
      const id = 'rId' + ++linkCount;
      linkRun += '<hyperlink ref="' + linkColumn + r + '" r:id="' + id + '"/>';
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
// text; stats and options as for xlsxPieces.
export function xlsxParts(list, stats, sort, options) {
  const parts = new Map();
  for (const [name, content] of xlsxPieces(list, stats, sort, options)) parts.set(name, Array.isArray(content) ? content.join('') : content);
  return parts;
}

// The workbook of the given products, compressed and dated `date`;
// resolves with a Blob. stats and options as for xlsxPieces.
export function makeWorkbook(list, stats, sort, options, date = new Date()) {
  return makeDeflatedZip(xlsxPieces(list, stats, sort, options), { date });
}
