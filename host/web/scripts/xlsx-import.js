// Excel import: reads the chosen spreadsheet (xlsx, ods or csv, told apart
// by content), shows the preview, and only on the user's word writes the
// products and reports what changed. Also the two import templates.

import { products, setProducts, appendProduct } from './store.js';
import { nowIso } from './format.js';
import { saveChanges } from './storage.js';
import { readSpreadsheet } from './sheet-file.js';
import { chooseLayout, TEMPLATE_TITLES } from './import-columns.js';
import { indexProducts, planImport } from './import-plan.js';
import { makeTemplateWorkbook, TEMPLATE_XLSX_NAME } from './template-workbook.js';
import { errorText } from './error-text.js';
import { openImportPreview } from './import-preview.js';
import { downloadBlob } from './download.js';
import { showLastChange } from './chrome.js';
import { apply, fillCats } from './list.js';
import { PRICE_FIELDS } from './product.js';
import { recordPriceChange } from './price-history.js';
import { noteImportPrices, offerImportChanges } from './import-changes-window.js';
import { takeSafetyCopy, offerUndo } from './safety-copies.js';

const XLSX_IMPORT_FAILED = 'خطا در ورود فایل Excel: ';
const XLSX_TEMPLATE_NAME = 'قالب-ورود-کالا.csv';
const XLSX_TEMPLATE_TITLES = TEMPLATE_TITLES.join(',');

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
  const changes = Object.entries(stamp).filter(([key, value]) => !(key in p && Object.is(p[key], value)));
  if (!changes.length) return false;
  beforeChange(p);
  for (const [key, value] of changes) p[key] = value;
  return true;
}

// Only price and status are compared, so the snapshot keeps only those;
// of several products with one key the last one counts.
function changeSnapshot(list) {
  const snapshot = new Map();
  for (const p of list) snapshot.set(xlsxChangeKey(p), { price: p.price, status: p.status });
  return snapshot;
}

// Walks the whole list against the snapshot: counts new products, price and
// status changes, and stamps them with the report's time; beforeChange(p)
// runs before a product is stamped. `stamped` holds the products it changed.
export function xlsxStampChanges(snapshot, now, beforeChange = () => {}) {
  const result = { added: 0, priced: 0, restated: 0, stamped: [] };
  for (const p of products) {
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

// Puts a record back exactly as it was, field order included.
function restoreRecord(p, copy) {
  Object.keys(p).forEach((k) => { delete p[k]; });
  Object.assign(p, copy);
}

/**
 * The one step of an import that changes the product list and the store:
 * the plan's records go into the list, the change report's stamps onto
 * them, and one write carries both. When the write fails, the list is put
 * back as it was (as the store still has it) and the error is thrown on.
 * Resolves with the change report's counts.
 */
export async function writeImport(plan) {
  const snapshot = changeSnapshot(products);
  const listLength = products.length;
  const copies = new Map();
  const keepCopy = (p) => {
    if (!copies.has(p)) copies.set(p, { ...p });
  };
  const toWrite = new Set();
  for (const { index, record } of plan.updates) {
    const p = products[index];
    keepCopy(p);
    const pricesBefore = PRICE_FIELDS.map((field) => p[field]);
    Object.assign(p, record);
    PRICE_FIELDS.forEach((field, i) => recordPriceChange(p, field, pricesBefore[i], p[field], 'import'));
    toWrite.add(p);
  }
  for (const record of plan.additions) {
    appendProduct(record);
    toWrite.add(record);
  }
  const report = xlsxStampChanges(snapshot, nowIso(), keepCopy);
  for (const p of report.stamped) toWrite.add(p);
  try {
    // The store holds the rest of the list already (saveChanges writes the
    // whole list when it may not).
    await saveChanges([...toWrite]);
  } catch (e) {
    for (const [p, copy] of copies) restoreRecord(p, copy);
    setProducts(products.slice(0, listLength));
    throw e;
  }
  return report;
}

// The file read, its sheet and columns chosen, and the first plan made;
// throws the readers' and the layout's Persian sentences.
async function readImportFile(file) {
  const workbook = await readSpreadsheet(await file.arrayBuffer());
  const mapping = chooseLayout(workbook);
  const sheet = workbook.sheets[mapping.sheet];
  const index = indexProducts(products);
  const plan = planImport({ sheet, mapping, products, index });
  return { sheet, mapping, plan, index };
}

// A plan made for the list as it was when the preview opened; made again
// if the list has changed meanwhile.
function currentPlan(read, choice) {
  if (read.index.products === products && read.index.skuKeys.length === products.length) return choice.plan;
  return planImport({ sheet: read.sheet, mapping: choice.mapping, products, index: indexProducts(products) });
}

function refreshList() {
  fillCats();
  apply();
  showLastChange();
}

// The change handler of the import's file input.
export async function importExcel(ev) {
  const input = ev && ev.target;
  const file = input && input.files && input.files[0];
  if (!file) return;
  const pricesNoted = noteImportPrices();
  try {
    let read;
    try {
      read = await readImportFile(file);
    } catch (e) {
      alert(XLSX_IMPORT_FAILED + errorText(e));
      return;
    }
    const choice = await openImportPreview({ fileName: file.name, ...read, products });
    if (!choice) return;
    let copyId;
    let plan;
    let report;
    try {
      // The copy first: a list changed meanwhile is planned again after it.
      copyId = await takeSafetyCopy('import');
      plan = currentPlan(read, choice);
      report = await writeImport(plan);
    } catch (e) {
      apply();
      alert(XLSX_IMPORT_FAILED + errorText(e));
      return;
    }
    refreshList();
    const { counts } = plan;
    alert(['ورود اطلاعات انجام شد.', 'کالای جدید: ' + counts.added, 'به‌روزرسانی: ' + counts.updated,
      'ردیف رد‌شده: ' + counts.skipped].join('\n'));
    alert(['گزارش تغییرات Excel', 'کالای جدید: ' + report.added, 'تغییر قیمت: ' + report.priced,
      'تغییر وضعیت: ' + report.restated].join('\n'));
    offerImportChanges(pricesNoted);
    offerUndo(copyId);
  } finally {
    input.value = '';
  }
}

export function downloadExcelTemplate() {
  downloadBlob('\uFEFF' + XLSX_TEMPLATE_TITLES + '\n', XLSX_TEMPLATE_NAME, 'text/csv;charset=utf-8');
}

export function downloadExcelTemplateWorkbook() {
  downloadBlob(makeTemplateWorkbook(), TEMPLATE_XLSX_NAME);
}

export function wireExcelImport() {
  document.getElementById('excelInput').addEventListener('change', importExcel);
  document.getElementById('excelTemplate').addEventListener('click', downloadExcelTemplate);
  document.getElementById('excelTemplateXlsx').addEventListener('click', downloadExcelTemplateWorkbook);
}
