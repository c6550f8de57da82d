// An OpenDocument spreadsheet (.ods) down to rows: the tables of
// content.xml in order, repeated rows and cells kept only where they hold
// something, paragraphs of a cell joined by line breaks, links of text:a.

import { scanXml, readAttributes } from './xml-scan.js';
import { zipParts } from './zip-parts.js';
import { SheetGrid } from './sheet-grid.js';
import { dateCell, formulaCell, timeText } from './sheet-cell.js';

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
    const clock = time.slice(0, 8);
    return dateCell(clock && !/^00:00(:00)?$/.test(clock) ? day + ' ' + timeText(clock.length === 5 ? clock + ':00' : clock) : day);
  } else if (type === 'time' && cell.time) {
    // "PT10H30M15S", hours past a day included.
    const m = /^-?PT(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)(?:\.\d+)?S)?$/.exec(cell.time);
    if (m) {
      const two = (n) => String(Number(n || 0)).padStart(2, '0');
      return dateCell(timeText(two(m[1]) + ':' + two(m[2]) + ':' + two(m[3])));
    }
  } else if (type === 'boolean' && cell.boolean != null) {
    return cell.boolean === 'true' ? 'TRUE' : 'FALSE';
  }
  if (!type && cell.formula && cell.text === '') return formulaCell(cell.formula);
  return cell.text;
}

// Reading content.xml: the table, row and cell open, and the sheets read
// so far. The reader is the scanner's handler itself, so that a cell costs
// its record and no closures.
class ContentReader {
  constructor(limits) {
    this.limits = limits;
    this.sheets = [];
    // Table styles that hide a table, by name.
    this.hiddenStyles = new Set();
    this.styleName = null;
    // Tables nest (a table in a cell); only the outermost are sheets.
    this.depth = 0;
    this.grid = null;
    this.hidden = false;
    this.merges = [];
    this.rowNumber = 1;
    this.rowRepeat = 1;
    this.rowOpen = false;
    this.col = 0;
    this.cell = null;
    // Notes on a cell are no part of its text.
    this.annotation = 0;
    this.wantText = false;
  }

  // A cell's text grows only to one past a cell's length, so that it is
  // still cut and noted, however much the file repeats.
  append(piece) {
    const room = this.limits.maxCellChars + 1 - this.cell.text.length;
    if (room > 0) this.cell.text += piece.length > room ? piece.slice(0, room) : piece;
  }

  endCell() {
    if (!this.cell) return;
    const c = this.cell;
    this.cell = null;
    this.wantText = false;
    const value = valueOf(c);
    if (c.span > 1) this.merges.push({ rowNumber: this.rowNumber, from: this.col, to: this.col + c.span - 1 });
    if (value !== '' || c.link) {
      for (let k = 0; k < c.repeat; k++) {
        this.grid.put(this.col + k, value);
        if (c.link) this.grid.putLink(this.col + k, c.link);
      }
    }
    this.col += c.repeat;
  }

  endRow() {
    if (!this.rowOpen) return;
    this.endCell();
    this.rowOpen = false;
    this.grid.endRow(this.rowRepeat);
    this.rowNumber += this.rowRepeat;
  }

  // Merges are known by row number and set once the rows are kept.
  endTable() {
    this.endRow();
    const sheet = this.grid.finish();
    for (const m of this.merges) this.grid.merge(m.rowNumber, m.from, m.to);
    sheet.hidden = this.hidden;
    this.sheets.push(sheet);
    this.grid = null;
  }

  openTable(raw, selfClosing) {
    if (selfClosing) return;
    this.depth++;
    if (this.depth > 1) return;
    const a = readAttributes(raw);
    this.grid = new SheetGrid(a.name || '', this.limits);
    this.hidden = this.hiddenStyles.has(a['style-name']);
    this.merges = [];
    this.rowNumber = 1;
  }

  openRow(raw, selfClosing) {
    this.endRow();
    this.rowRepeat = count(readAttributes(raw)['number-rows-repeated']);
    this.rowOpen = true;
    this.col = 0;
    this.grid.beginRow(this.rowNumber);
    if (selfClosing) this.endRow();
  }

  openCell(raw, selfClosing) {
    if (!this.rowOpen) return;
    this.endCell();
    const a = readAttributes(raw);
    this.cell = {
      repeat: count(a['number-columns-repeated']), span: count(a['number-columns-spanned']),
      type: a['value-type'], value: a.value, date: a['date-value'], time: a['time-value'], boolean: a['boolean-value'],
      formula: a.formula, text: '', paragraphs: 0, link: null,
    };
    if (selfClosing) this.endCell();
  }

  // Paragraphs, spaces, tabs, line breaks and links inside a cell's text.
  openInCell(name, raw, selfClosing) {
    switch (name) {
      case 'p':
      case 'h':
        if (this.cell.paragraphs++ > 0) this.append('\n');
        this.wantText = !selfClosing;
        return;
      case 's':
        if (this.wantText) this.append(' '.repeat(Math.min(count(readAttributes(raw).c), this.limits.maxCellChars + 1)));
        return;
      case 'tab':
        if (this.wantText) this.append('\t');
        return;
      case 'line-break':
        if (this.wantText) this.append('\n');
        return;
      case 'a':
        if (!this.cell.link) this.cell.link = readAttributes(raw).href || null;
        return;
      default:
    }
  }

  open(name, raw, selfClosing) {
    if (name === 'table') {
      this.openTable(raw, selfClosing);
      return;
    }
    if (name === 'style') {
      const a = readAttributes(raw);
      this.styleName = a.family === 'table' ? a.name : null;
      return;
    }
    if (name === 'table-properties') {
      if (this.styleName && readAttributes(raw).display === 'false') this.hiddenStyles.add(this.styleName);
      return;
    }
    if (this.depth !== 1) return;
    switch (name) {
      case 'table-row':
        this.openRow(raw, selfClosing);
        return;
      case 'table-cell':
      case 'covered-table-cell':
        this.openCell(raw, selfClosing);
        return;
      case 'annotation':
        if (!selfClosing) this.annotation++;
        this.wantText = false;
        return;
      default:
    }
    if (this.cell && !this.annotation) this.openInCell(name, raw, selfClosing);
  }

  close(name) {
    if (name === 'table') {
      if (this.depth === 1) this.endTable();
      this.depth = Math.max(0, this.depth - 1);
      return;
    }
    if (name === 'style') {
      this.styleName = null;
      return;
    }
    if (this.depth !== 1) return;
    switch (name) {
      case 'p':
      case 'h':
        this.wantText = false;
        return;
      case 'annotation':
        this.annotation = Math.max(0, this.annotation - 1);
        return;
      case 'table-cell':
      case 'covered-table-cell':
        this.endCell();
        return;
      case 'table-row':
        this.endRow();
        return;
      default:
    }
  }

  text(piece) {
    if (this.cell && !this.annotation) this.append(piece);
  }
}

function readContent(text, limits) {
  const reader = new ContentReader(limits);
  scanXml(text, reader);
  // A table left open still gives what it holds so far.
  if (reader.grid) reader.endTable();
  return reader.sheets;
}

// { kind: 'ods', sheets: [{ name, hidden, rows, rowNumbers, links, merges, cuts }] }
export async function readOds(zip, limits) {
  const text = await zipParts(zip, limits).text('content.xml');
  return { kind: 'ods', sheets: text ? readContent(text, limits) : [] };
}
