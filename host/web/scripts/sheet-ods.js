// An OpenDocument spreadsheet (.ods) down to rows: the tables of
// content.xml in order, repeated rows and cells kept only where they hold
// something, paragraphs of a cell joined by line breaks, links of text:a.

import { scanXml, readAttributes } from './xml-scan.js';
import { zipParts } from './zip-parts.js';
import { SheetGrid } from './sheet-grid.js';
import { dateCell, formulaCell } from './sheet-cell.js';

function count(value) {
  const n = Number(value);
  return Number.isInteger(n) && n > 1 ? n : 1;
}

function valueOf(cell) {
  const type = cell.type;
  if (type === 'float' || type === 'percentage' || type === 'currency') {
    const n = Number(cell.value);
    if (cell.value != null && Number.isFinite(n)) return n;
  } else if (type === 'date' && cell.date) {
    const [day, time = ''] = cell.date.split('T');
    return dateCell(time && !/^00:00(:00)?/.test(time) ? day + ' ' + time.slice(0, 5) : day);
  } else if (type === 'boolean' && cell.boolean != null) {
    return cell.boolean === 'true' ? 'TRUE' : 'FALSE';
  }
  if (!type && cell.formula && cell.text === '') return formulaCell(cell.formula);
  return cell.text;
}

function readContent(text, limits) {
  const sheets = [];
  const hiddenStyles = new Set();
  let styleName = null;
  let depth = 0;
  let grid = null;
  let hidden = false;
  let merges = [];
  let rowNumber = 1;
  let rowRepeat = 1;
  let rowOpen = false;
  let col = 0;
  let cell = null;
  let annotation = 0;
  // A cell's text grows only to one past a cell's length, so that it is
  // still cut and noted, however much the file repeats.
  const append = (piece) => {
    const room = limits.maxCellChars + 1 - cell.text.length;
    if (room > 0) cell.text += piece.length > room ? piece.slice(0, room) : piece;
  };

  const endCell = () => {
    if (!cell) return;
    const c = cell;
    cell = null;
    handler.wantText = false;
    const value = valueOf(c);
    if (c.span > 1) merges.push({ rowNumber, from: col, to: col + c.span - 1 });
    if (value !== '' || c.link) {
      for (let k = 0; k < c.repeat; k++) {
        grid.put(col + k, value);
        if (c.link) grid.putLink(col + k, c.link);
      }
    }
    col += c.repeat;
  };
  const endRow = () => {
    if (!rowOpen) return;
    endCell();
    rowOpen = false;
    grid.endRow(rowRepeat);
    rowNumber += rowRepeat;
  };
  const endTable = () => {
    endRow();
    const sheet = grid.finish();
    for (const m of merges) grid.merge(m.rowNumber, m.from, m.to);
    sheet.hidden = hidden;
    sheets.push(sheet);
    grid = null;
  };

  const handler = {
    wantText: false,
    open(name, raw, selfClosing) {
      if (name === 'table') {
        if (selfClosing) return;
        depth++;
        if (depth > 1) return;
        const a = readAttributes(raw);
        grid = new SheetGrid(a.name || '', limits);
        hidden = hiddenStyles.has(a['style-name']);
        merges = [];
        rowNumber = 1;
        return;
      }
      if (name === 'style') {
        const a = readAttributes(raw);
        styleName = a.family === 'table' ? a.name : null;
        return;
      }
      if (name === 'table-properties') {
        if (styleName && readAttributes(raw).display === 'false') hiddenStyles.add(styleName);
        return;
      }
      if (depth !== 1) return;
      switch (name) {
        case 'table-row':
          endRow();
          rowRepeat = count(readAttributes(raw)['number-rows-repeated']);
          rowOpen = true;
          col = 0;
          grid.beginRow(rowNumber);
          if (selfClosing) endRow();
          return;
        case 'table-cell':
        case 'covered-table-cell': {
          if (!rowOpen) return;
          endCell();
          const a = readAttributes(raw);
          cell = {
            repeat: count(a['number-columns-repeated']), span: count(a['number-columns-spanned']),
            type: a['value-type'], value: a.value, date: a['date-value'], boolean: a['boolean-value'],
            formula: a.formula, text: '', paragraphs: 0, link: null,
          };
          if (selfClosing) endCell();
          return;
        }
        case 'annotation':
          if (!selfClosing) annotation++;
          handler.wantText = false;
          return;
        default:
      }
      if (!cell || annotation) return;
      switch (name) {
        case 'p':
        case 'h':
          if (cell.paragraphs++ > 0) append('\n');
          handler.wantText = !selfClosing;
          return;
        case 's':
          if (handler.wantText) append(' '.repeat(Math.min(count(readAttributes(raw).c), limits.maxCellChars + 1)));
          return;
        case 'tab':
          if (handler.wantText) append('\t');
          return;
        case 'line-break':
          if (handler.wantText) append('\n');
          return;
        case 'a':
          if (!cell.link) cell.link = readAttributes(raw).href || null;
          return;
        default:
      }
    },
    close(name) {
      if (name === 'table') {
        if (depth === 1) endTable();
        depth = Math.max(0, depth - 1);
        return;
      }
      if (name === 'style') {
        styleName = null;
        return;
      }
      if (depth !== 1) return;
      switch (name) {
        case 'p':
        case 'h':
          handler.wantText = false;
          return;
        case 'annotation':
          annotation = Math.max(0, annotation - 1);
          return;
        case 'table-cell':
        case 'covered-table-cell':
          endCell();
          return;
        case 'table-row':
          endRow();
          return;
        default:
      }
    },
    text(piece) {
      if (cell && !annotation) append(piece);
    },
  };
  scanXml(text, handler);
  if (grid) endTable();
  return sheets;
}

// { kind: 'ods', sheets: [{ name, hidden, rows, rowNumbers, links, merges, cuts }] }
export async function readOds(zip, limits) {
  const text = await zipParts(zip, limits).text('content.xml');
  return { kind: 'ods', sheets: text ? readContent(text, limits) : [] };
}
