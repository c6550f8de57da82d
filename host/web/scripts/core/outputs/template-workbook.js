// The import template as an Excel workbook: the template's eleven titles
// (prices in the shop's unit) over one grey example row, which the import
// skips by its SKU.

import { makeZip } from './zip.js';
import { cell, XLSX_STATIC_PARTS, XLSX_XML_HEAD, XLSX_NS_MAIN, XLSX_NS_REL } from './workbook-write.js';
import { templateTitles } from '../import/import-columns.js';
import { EXAMPLE_SKU } from '../import/import-plan.js';
import { AVAILABLE } from '../product/product.js';

export const TEMPLATE_XLSX_NAME = 'قالب-ورود-کالا.xlsx';
const TEMPLATE_SHEET_NAME = 'کالاها';

// Width of each title's column, in the template's order.
const WIDTHS = [32, 14, 36, 18, 16, 16, 16, 16, 16, 12, 34];
// One example per column; prices are numbers, as a shop would type them.
const EXAMPLE = ['پیچ ۱۰ سانتی', EXAMPLE_SKU, 'ردیف نمونه؛ وارد نمی‌شود', 'ابزار', 125000, 120000, 100000, 110000,
  130000, AVAILABLE, 'https://www.example.ir/p/1'];

const LETTERS = 'ABCDEFGHIJK';

// Formats: 0 plain, 1 header row, 2 example text in grey, 3 example amount
// in grey with thousands separators.
const STYLES = XLSX_XML_HEAD
  + '<styleSheet xmlns="' + XLSX_NS_MAIN + '">'
  + '<fonts count="3">'
  + '<font><sz val="11"/><name val="Tahoma"/></font>'
  + '<font><b/><sz val="11"/><color rgb="FFFFFFFF"/><name val="Tahoma"/></font>'
  + '<font><i/><sz val="11"/><color rgb="FF808080"/><name val="Tahoma"/></font>'
  + '</fonts>'
  + '<fills count="3">'
  + '<fill><patternFill patternType="none"/></fill>'
  + '<fill><patternFill patternType="gray125"/></fill>'
  + '<fill><patternFill patternType="solid"><fgColor rgb="FF0C4A6E"/></patternFill></fill>'
  + '</fills>'
  + '<borders count="1"><border/></borders>'
  + '<cellStyleXfs count="1"><xf/></cellStyleXfs>'
  + '<cellXfs count="4">'
  + '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
  + '<xf numFmtId="0" fontId="1" fillId="2" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>'
  + '<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1"/>'
  + '<xf numFmtId="3" fontId="2" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/>'
  + '</cellXfs>'
  + '</styleSheet>';

// The package parts, in archive order.
export function templateParts(currency) {
  const header = templateTitles(currency).map((title, i) => cell(title, LETTERS[i] + '1', false, 1)).join('');
  const example = EXAMPLE.map((v, i) => (typeof v === 'number' ? cell(v, LETTERS[i] + '2', true, 3) : cell(v, LETTERS[i] + '2', false, 2))).join('');
  const sheet = XLSX_XML_HEAD
    + '<worksheet xmlns="' + XLSX_NS_MAIN + '" xmlns:r="' + XLSX_NS_REL + '">'
    + '<sheetViews><sheetView rightToLeft="1" workbookViewId="0">'
    + '<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>'
    + '</sheetView></sheetViews>'
    + '<cols>' + WIDTHS.map((width, i) => '<col min="' + (i + 1) + '" max="' + (i + 1) + '" width="' + width + '" customWidth="1"/>').join('') + '</cols>'
    + '<sheetData><row r="1" ht="24" customHeight="1">' + header + '</row><row r="2">' + example + '</row></sheetData>'
    + '</worksheet>';
  const workbook = XLSX_XML_HEAD
    + '<workbook xmlns="' + XLSX_NS_MAIN + '" xmlns:r="' + XLSX_NS_REL + '">'
    + '<sheets><sheet name="' + TEMPLATE_SHEET_NAME + '" sheetId="1" r:id="rId1"/></sheets>'
    + '</workbook>';
  return new Map([
    ['[Content_Types].xml', XLSX_STATIC_PARTS.contentTypes],
    ['_rels/.rels', XLSX_STATIC_PARTS.packageRels],
    ['xl/workbook.xml', workbook],
    ['xl/_rels/workbook.xml.rels', XLSX_STATIC_PARTS.workbookRels],
    ['xl/styles.xml', STYLES],
    ['xl/worksheets/sheet1.xml', sheet],
  ]);
}

// currency: the shop's unit ('rial' or 'toman'), named in the price titles.
export function makeTemplateWorkbook(currency) {
  return makeZip(templateParts(currency));
}
