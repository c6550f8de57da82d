// The window «ساخت بسته خروجی» opens first: who the package is for. Neither
// answer is chosen beforehand (the window itself has the focus, so Enter
// picks nothing): a package for a customer and one for the shop hold very
// different things, and the user says which each time.

import { openDialog, closeDialog } from '../app/dialogs.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { FOR_CUSTOMER, FOR_SHOP } from '../../core/outputs/package-audience.js';

const PACKAGE_MODAL = 'packageModal';

function closePackageWindow() {
  closeDialog(PACKAGE_MODAL);
}

// make(audience) builds the package once the window has closed.
export function wirePackageWindow(make) {
  const choose = (audience) => () => {
    closePackageWindow();
    make(audience);
  };
  document.getElementById('exportPackage').addEventListener('click', () => {
    openDialog(PACKAGE_MODAL, { focus: PACKAGE_MODAL, onEscape: closePackageWindow });
  });
  document.getElementById('packageForCustomer').addEventListener('click', choose(FOR_CUSTOMER));
  document.getElementById('packageForShop').addEventListener('click', choose(FOR_SHOP));
  document.getElementById('packageCancel').addEventListener('click', closePackageWindow);
  closeOnBackdrop(PACKAGE_MODAL, closePackageWindow);
}
