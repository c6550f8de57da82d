// Hands a finished file to the browser's downloads: a Blob, an object URL, an
// unattached link clicked, and the URL released once the browser has it.
function downloadBlob(data, name, type) {
  const blob = data instanceof Blob ? data : new Blob([data], { type });
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 2000);
}

const PACKAGE_GUIDE_TEXT = 'فایل catalog را با Chrome یا Edge باز کنید. جست‌وجو و لینک‌ها داخل کاتالوگ فعال هستند. برای چاپ PDF، داخل کاتالوگ دکمه چاپ را بزنید و Save as PDF را انتخاب کنید.';

function catalogFileName() {
  return 'catalog-' + appSettings.listNumber + '.html';
}

function exportInteractiveHtml() {
  downloadBlob(catalogHtml({ interactive: true }), catalogFileName(), 'text/html;charset=utf-8');
}

// Written into the window as a real document (not an object URL) so that a
// PDF saved from the print dialog keeps the product links live.
function preparePrint() {
  const win = window.open('about:blank', '_blank');
  if (!win) {
    alert('Pop-up مرورگر را فعال کنید.');
    return;
  }
  win.document.write(catalogHtml({ interactive: false }));
  win.document.close();
  win.focus();
}

// The package backup carries every product, not only the visible ones, and
// the settings and ad text as they are now.
function packageBackupText() {
  const adBox = document.getElementById('adText');
  return JSON.stringify({
    version: '1.5.4',
    settings: appSettings,
    categories: categories(),
    products,
    adText: adBox ? adBox.value : '',
  }, null, 2);
}

// Packages still being compressed; the button shows it is busy while any is,
// yet stays usable: each press builds its own package.
let packagesInProgress = 0;

function markPackageBusy(delta) {
  packagesInProgress += delta;
  const button = document.querySelector('button[onclick^="exportAllPackage"]');
  if (!button) return;
  const busy = packagesInProgress > 0;
  button.classList.toggle('busy', busy);
  button.setAttribute('aria-busy', String(busy));
}

async function exportAllPackage() {
  // Everything the package shows is taken now, before compression starts.
  const zip = new JSZip();
  const listNumber = appSettings.listNumber;
  zip.file('catalog-' + listNumber + '.html', catalogHtml({ interactive: true }));
  zip.file('backup.json', packageBackupText());
  zip.file('راهنما.txt', PACKAGE_GUIDE_TEXT);
  markPackageBusy(1);
  try {
    const blob = await zip.generateAsync({ type: 'blob', compression: 'DEFLATE' });
    downloadBlob(blob, 'tovrelin-package-' + listNumber + '.zip', 'application/zip');
  } finally {
    markPackageBusy(-1);
  }
}
