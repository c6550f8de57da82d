// Barcodes and QR codes as vector drawings: the modules a library worked out
// (bars as a string of 0 and 1, a QR code as a square of dark modules) drawn
// as one SVG path each, with their quiet zones, so they print sharp at any size.

// Bars of `bits` ('1' dark), `quiet` light modules on each side; the drawing
// is one module high and stretched by its box (preserveAspectRatio="none").
export function barsSvg(bits, quiet = 10) {
  let path = '';
  for (let i = 0; i < bits.length;) {
    if (bits[i] !== '1') { i++; continue; }
    let end = i;
    while (end < bits.length && bits[end] === '1') end++;
    path += `M${i + quiet} 0h${end - i}v1h-${end - i}z`;
    i = end;
  }
  const width = bits.length + 2 * quiet;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} 1" preserveAspectRatio="none" shape-rendering="crispEdges" aria-hidden="true"><rect width="${width}" height="1" fill="#fff"/><path d="${path}" fill="#000"/></svg>`;
}

// The number of modules across the drawing of `bits`.
export function barsWidth(bits, quiet = 10) {
  return bits.length + 2 * quiet;
}

// A QR code of `size` modules square, `dark(row, col)` telling each module:
// each row's dark runs as rectangles, each placed from the one before it
// (a closed rectangle leaves the pen where it began).
export function qrSvg(size, dark, quiet = 2) {
  let path = '';
  for (let r = 0; r < size; r++) {
    let pen = -1; // where the row's last rectangle began
    for (let c = 0; c < size;) {
      if (!dark(r, c)) { c++; continue; }
      let end = c;
      while (end < size && dark(r, end)) end++;
      path += (pen < 0 ? `M${c + quiet} ${r + quiet}` : `m${c - pen} 0`) + `h${end - c}v1h-${end - c}z`;
      pen = c;
      c = end;
    }
  }
  const width = size + 2 * quiet;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${width}" shape-rendering="crispEdges" aria-hidden="true"><rect width="${width}" height="${width}" fill="#fff"/><path d="${path}" fill="#000"/></svg>`;
}
