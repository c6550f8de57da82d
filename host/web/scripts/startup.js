// Start-up: wires the page before any data arrives, then loads the data.

function startupWireAdText() {
  const box = document.getElementById('adText');
  box.value = localStorage.getItem(AD_TEXT_KEY) || '';
  box.addEventListener('input', () => localStorage.setItem(AD_TEXT_KEY, box.value));
}

function startupWireListControls() {
  document.getElementById('q').addEventListener('input', apply);
  for (const id of ['cat', 'st', 'sortBy']) document.getElementById(id).addEventListener('change', apply);
}

// A click on a window's dark backdrop (not on its card) closes it.
function startupWireModalBackdrops() {
  const closers = { productModal: 'closeModal', categoryModal: 'closeCategoryModal', settingsModal: 'closeSettingsModal' };
  for (const [id, closer] of Object.entries(closers)) {
    const modal = document.getElementById(id);
    if (!modal) continue;
    modal.addEventListener('click', (ev) => {
      if (ev.target === modal && typeof window[closer] === 'function') window[closer]();
    });
  }
}

// Without this the browser may evict the whole price list under disk pressure.
function startupAskPersistentStorage() {
  try {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
  } catch (e) { /* not offered: nothing to do */ }
}

async function load() {
  try {
    const records = await readAll();
    records.sort((a, b) => Number(a.id) - Number(b.id));
    products = records;
    // Only a record marked exactly true starts the clean-up; then every
    // marked record goes, whatever true-like value it carries.
    if (products.some((p) => p._placeholder === true)) {
      products = products.filter((p) => !p._placeholder);
      await saveAll(products);
    }
    saveCategories(savedCategories().concat(products.map(storageProductCategory)));
    showLastChange();
    fillCats();
    apply();
  } catch (e) {
    alert('خطا در اجرای برنامه: ' + String(e));
    // Draw the empty state so the page stays usable.
    try { fillCats(); apply(); } catch (_) { /* nothing more to show */ }
  } finally {
    window.__tovrelinReady = true;
  }
}

startupWireAdText();
startupWireListControls();
startupWireModalBackdrops();
loadSettings();
saveSettingsLocal();
startupAskPersistentStorage();
load();
