// The window «خروجی Excel» opens: which prices the workbook carries. The
// catalogue's own (for customers) is chosen at every opening; all five is
// for the shop itself.

import { openDialog, closeDialog } from '../app/dialogs.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { appSettings } from '../../data/settings.js';
import { XLSX_ALL_PRICES, workbookPriceFields } from '../../core/outputs/workbook-write.js';
import { PRICE_LABELS } from '../../core/product/product.js';
import { currencyLabelOf } from '../../core/product/money.js';

const WORKBOOK_MODAL = 'workbookModal';
const byId = (id) => document.getElementById(id);

function chosenPrices() {
  return byId('workbookPricesAll').checked ? XLSX_ALL_PRICES : 'mode';
}

function showColumns() {
  const unit = currencyLabelOf(appSettings.currency);
  const titles = workbookPriceFields(chosenPrices(), appSettings.priceMode).map((f) => `«${PRICE_LABELS[f]} (${unit})»`);
  byId('workbookColumnsNote').textContent = 'ستون‌های قیمت: ' + titles.join('، ') + '؛ مبلغ‌ها به ' + unit + '.';
}

function closeWorkbookWindow() {
  closeDialog(WORKBOOK_MODAL);
}

// make(prices) writes the workbook ('mode' or XLSX_ALL_PRICES).
export function wireWorkbookWindow(make) {
  byId('exportExcel').addEventListener('click', () => {
    byId('workbookPricesMode').checked = true;
    showColumns();
    openDialog(WORKBOOK_MODAL, { focus: 'workbookMake', onEscape: closeWorkbookWindow });
  });
  for (const id of ['workbookPricesMode', 'workbookPricesAll']) byId(id).addEventListener('change', showColumns);
  byId('workbookMake').addEventListener('click', () => {
    const prices = chosenPrices();
    closeWorkbookWindow();
    make(prices);
  });
  byId('workbookCancel').addEventListener('click', closeWorkbookWindow);
  closeOnBackdrop(WORKBOOK_MODAL, closeWorkbookWindow);
}
