// Excel import: reads the chosen spreadsheet (xlsx, ods or csv, told apart
// by content), shows the preview, and only on the user's word writes the
// products and reports what changed. Also the two import templates.

import { products } from '../../data/store.js';
import { importProducts, undoLastImport } from '../../data/import-write.js';
import { readSpreadsheet } from '../../core/sheets/sheet-file.js';
import { chooseLayout, templateTitles } from '../../core/import/import-columns.js';
import { appSettings } from '../../data/settings.js';
import { indexProducts, planImport, readingsCache } from '../../core/import/import-plan.js';
import { makeTemplateWorkbook, TEMPLATE_XLSX_NAME } from '../../core/outputs/template-workbook.js';
import { errorText } from '../../core/text/error-text.js';
import { openImportPreview } from './import-preview.js';
import { downloadBlob } from '../app/download.js';
import { noteImportPrices, offerImportChanges, clearImportChanges, sayImportUndo } from './import-changes-window.js';
import { hideUndoNotice } from '../app/undo-notice.js';
import { safetyCopyReason } from '../../data/safety-copies.js';

const XLSX_IMPORT_FAILED = 'خطا در ورود فایل Excel: ';
const XLSX_TEMPLATE_NAME = 'قالب-ورود-کالا.csv';

// The file read, its sheet and columns chosen, and the first plan made;
// throws the readers' and the layout's Persian sentences. The columns'
// readings are kept for the preview's plans after a column change.
async function readImportFile(file) {
  return readImportBytes(new Uint8Array(await file.arrayBuffer()));
}

// The same for the file's bytes, a CSV file's read in `encoding` when given.
async function readImportBytes(bytes, encoding = null) {
  const workbook = await readSpreadsheet(bytes, undefined, { encoding });
  performance.mark('import-read');
  const unit = appSettings.currency;
  const mapping = chooseLayout(workbook, { unit });
  const sheet = workbook.sheets[mapping.sheet];
  const index = indexProducts(products);
  const readings = readingsCache();
  const plan = planImport({ sheet, mapping, products, index, readings });
  performance.mark('import-planned');
  const reread = workbook.kind === 'csv' ? (asked) => readImportBytes(bytes, asked) : null;
  return { workbook, sheet, mapping, plan, index, readings, unit, reread };
}

// A plan made for the list as it was when the preview opened; made again
// if the list has changed meanwhile.
function currentPlan(read, choice) {
  if (read.index.products === products && read.index.skuKeys.length === products.length) return choice.plan;
  const sheet = read.workbook.sheets[choice.mapping.sheet];
  return planImport({ sheet, mapping: choice.mapping, products, index: indexProducts(products), readings: read.readings });
}

// The change handler of the import's file input.
export async function importExcel(ev) {
  const input = ev && ev.target;
  const file = input && input.files && input.files[0];
  if (!file) return;
  // Marks of the import's steps (User Timing), which the benchmark reads.
  performance.mark('import-chosen');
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
    performance.mark('import-confirmed');
    let done;
    try {
      // The copy first: a list changed meanwhile is planned again after it.
      done = await importProducts(() => currentPlan(read, choice));
    } catch (e) {
      alert(XLSX_IMPORT_FAILED + errorText(e));
      return;
    }
    const { copyId, plan } = done;
    const { counts } = plan;
    // One summary; what changed is in the notice and its window.
    clearImportChanges();
    alert(['ورود اطلاعات انجام شد.', 'کالای جدید: ' + counts.added, 'به‌روزرسانی: ' + counts.updated,
      'ردیف رد‌شده: ' + counts.skipped].join('\n'));
    // An older operation's undo would now put back data from before this import.
    hideUndoNotice();
    offerImportChanges(pricesNoted, importUndo(copyId));
    performance.mark('import-reported');
  } finally {
    input.value = '';
  }
}

// The undo of an import puts back only what it changed: edits made since
// stay, and the question says so. Offered, as every undo, only when the
// data before it were kept in a safety copy.
function importUndo(copyId) {
  if (!copyId || safetyCopyReason(copyId) === undefined) return null;
  return async () => {
    if (!confirm(IMPORT_UNDO_QUESTION)) return;
    try {
      const undone = await undoLastImport();
      sayImportUndo(undone ? 'تغییرهای ورود از Excel بازگردانده شد.' : 'ورود دیگری برای بازگرداندن نیست.');
    } catch (e) {
      alert('خطا در بازگرداندن: ' + errorText(e));
    }
  };
}

const IMPORT_UNDO_QUESTION = 'تغییرهای ورود از Excel بازگردانده شود؟ قیمت‌ها و دیگر خانه‌هایی که این ورود تغییر داد برمی‌گردند '
  + 'و کالاهایی که افزود حذف می‌شوند؛ ویرایش‌هایی که پس از آن کرده‌اید می‌مانند. اطلاعات فعلی هم در نسخه‌های ایمنی نگه داشته می‌شود.';

export function downloadExcelTemplate() {
  downloadBlob('\uFEFF' + templateTitles(appSettings.currency).join(',') + '\n', XLSX_TEMPLATE_NAME, 'text/csv;charset=utf-8');
}

export function downloadExcelTemplateWorkbook() {
  downloadBlob(makeTemplateWorkbook(appSettings.currency), TEMPLATE_XLSX_NAME);
}

export function wireExcelImport() {
  document.getElementById('excelInput').addEventListener('change', importExcel);
  document.getElementById('excelTemplate').addEventListener('click', downloadExcelTemplate);
  document.getElementById('excelTemplateXlsx').addEventListener('click', downloadExcelTemplateWorkbook);
}
