// Collects one sheet's rows as a reader walks it, holding the bounds: the
// last column, the row count, a cell's length, and the sheet's cells and
// text together (a repeated row counts each time it is kept). Rows without any value
// are not kept; each kept row remembers its number in the sheet.

import { sheetError } from './sheet-bounds.js';
import { isBlankCell } from './sheet-cell.js';

export class SheetGrid {
  constructor(name, limits) {
    this.limits = limits;
    this.sheet = { name, rows: [], rowNumbers: [], links: new Map(), merges: [], cuts: [] };
    this.row = null;
    this.rowLinks = null;
    this.rowNumber = 0;
    this.byNumber = null;
    // The open row's cells and text, and the sheet's so far.
    this.rowCells = 0;
    this.rowChars = 0;
    this.cells = 0;
    this.chars = 0;
  }

  beginRow(rowNumber) {
    if (this.row) this.endRow();
    this.row = [];
    this.rowLinks = null;
    this.rowNumber = rowNumber;
    this.rowCells = 0;
    this.rowChars = 0;
  }

  // The sheet's cells and text with `times` more of the open row; refuses
  // the file past either bound, before anything is copied.
  checkBudget(times) {
    const { maxCells, maxSheetChars } = this.limits;
    if (this.cells + this.rowCells * times > maxCells) throw sheetError('tooManyCells', this.limits);
    if (this.chars + this.rowChars * times > maxSheetChars) throw sheetError('tooMuchText', this.limits);
  }

  checkColumn(col) {
    if (!(col >= 0 && col < this.limits.maxColumns)) throw sheetError('farColumn', this.limits);
  }

  // A cell's value at a column of the open row; blanks are not kept, and
  // text past a cell's length is cut and noted.
  put(col, value) {
    this.checkColumn(col);
    if (isBlankCell(value)) return;
    if (typeof value === 'string' && value.length > this.limits.maxCellChars) {
      this.sheet.cuts.push({ row: this.sheet.rows.length, col, length: value.length, limit: this.limits.maxCellChars });
      value = value.slice(0, this.limits.maxCellChars);
    }
    if (this.row[col] === undefined) this.rowCells++;
    if (typeof value === 'string') this.rowChars += value.length;
    this.checkBudget(1);
    this.row[col] = value;
  }

  putLink(col, url) {
    this.checkColumn(col);
    if (!url) return;
    if (!this.rowLinks) this.rowLinks = new Map();
    if (!this.rowLinks.has(col)) this.rowLinks.set(col, url);
  }

  // Closes the open row; a row repeated n times is kept n times.
  endRow(repeat = 1) {
    const row = this.row;
    if (!row) return;
    this.row = null;
    const { rows, rowNumbers, links, cuts } = this.sheet;
    if (Object.keys(row).length === 0) return;
    if (rows.length + repeat > this.limits.maxRows) throw sheetError('tooManyRows', this.limits);
    this.checkBudget(repeat);
    this.cells += this.rowCells * repeat;
    this.chars += this.rowChars * repeat;
    const cutsOfRow = repeat > 1 ? cuts.filter((c) => c.row === rows.length) : [];
    for (let k = 0; k < repeat; k++) {
      if (k > 0) for (const c of cutsOfRow) cuts.push({ ...c, row: rows.length });
      if (this.rowLinks) links.set(rows.length, this.rowLinks);
      rows.push(k === 0 ? row : row.slice());
      rowNumbers.push(this.rowNumber + k);
    }
  }

  // The kept row of a sheet row number, or -1.
  rowIndexOf(rowNumber) {
    if (!this.byNumber) {
      this.byNumber = new Map();
      this.sheet.rowNumbers.forEach((number, index) => {
        if (!this.byNumber.has(number)) this.byNumber.set(number, index);
      });
    }
    return this.byNumber.get(rowNumber) ?? -1;
  }

  // A link over a range of cells (sheet row numbers, columns from 0), set
  // on the cells of the range that hold a value.
  linkRange(firstRow, lastRow, firstCol, lastCol, url) {
    if (!url) return;
    const { rows, rowNumbers, links } = this.sheet;
    const exact = this.rowIndexOf(firstRow);
    const start = exact >= 0 ? exact : this.firstIndexFrom(firstRow);
    for (let index = start; index < rows.length && rowNumbers[index] <= lastRow; index++) {
      for (const key of Object.keys(rows[index])) {
        const col = Number(key);
        if (col < firstCol || col > lastCol) continue;
        let rowLinks = links.get(index);
        if (!rowLinks) links.set(index, (rowLinks = new Map()));
        if (!rowLinks.has(col)) rowLinks.set(col, url);
      }
    }
  }

  // The first kept row at or after a sheet row number (rows are in order).
  firstIndexFrom(rowNumber) {
    const numbers = this.sheet.rowNumbers;
    let lo = 0;
    let hi = numbers.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (numbers[mid] < rowNumber) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  merge(rowNumber, firstCol, lastCol) {
    const index = this.rowIndexOf(rowNumber);
    if (index >= 0 && lastCol > firstCol) this.sheet.merges.push({ row: index, from: firstCol, to: lastCol });
  }

  finish() {
    if (this.row) this.endRow();
    return this.sheet;
  }
}
