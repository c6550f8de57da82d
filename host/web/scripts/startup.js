// Start-up: wires the page, then loads the data.
window.__tovrelinReady = true;
