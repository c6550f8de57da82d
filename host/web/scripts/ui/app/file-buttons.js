// Buttons that open a file picker: the file inputs stay hidden, and a real
// button (reached by Tab, pressed with Enter or Space) opens the picker of
// the input its data-file-input names.

export function wireFileButtons() {
  document.addEventListener('click', (ev) => {
    const button = ev.target instanceof Element && ev.target.closest('button[data-file-input]');
    if (!button) return;
    const input = document.getElementById(button.dataset.fileInput);
    if (input) input.click();
  });
}
