// Builds the page into one self-contained index.html: the modules under
// scripts/ bundled with esbuild (JSZip and the images' font included) into one inline script, and
// every line "@include <file>" of page.html replaced by that file.
// The version (from CMakeLists.txt) stands for every @VERSION@ of the markup
// and for TOVRELIN_VERSION in the modules.
// Usage: node build_page.mjs <web dir> <out index.html> <metafile.json> <version>
import { build } from 'esbuild';
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { join } from 'node:path';

const [webDir, out, metaOut, version] = process.argv.slice(2);
if (!webDir || !out || !/^\d+\.\d+\.\d+$/.test(version || '')) {
  console.error('usage: node build_page.mjs <web dir> <out index.html> <metafile.json> <version>');
  process.exit(2);
}

const result = await build({
  entryPoints: [join(webDir, 'scripts', 'main.js')],
  bundle: true,
  format: 'iife',
  platform: 'browser',
  target: 'es2020',
  charset: 'utf8',
  legalComments: 'none',
  // The images' font, shipped inside the page: its bytes as a Uint8Array.
  loader: { '.woff2': 'binary' },
  define: { TOVRELIN_VERSION: JSON.stringify(version) },
  write: false,
  metafile: true,
  logLevel: 'warning',
});
const script = result.outputFiles[0].text;
// The script sits inside a <script> element: nothing in it may end that early.
if (/<\/script/i.test(script)) throw new Error('the bundled script contains "</script"');

let page = readFileSync(join(webDir, 'page.html'), 'utf8');
page = page.replace(/^@include (.+)\n/gm, (line, rel) => {
  const text = readFileSync(join(webDir, rel), 'utf8');
  return text.endsWith('\n') ? text : text + '\n';
});
page = page.replaceAll('@VERSION@', version);
if (!page.includes('\n@bundle\n')) throw new Error('page.html lacks its @bundle line');
page = page.replace('\n@bundle\n', () => '\n' + script + (script.endsWith('\n') ? '' : '\n'));

writeFileSync(out + '.tmp', page);
renameSync(out + '.tmp', out);
if (metaOut) writeFileSync(metaOut, JSON.stringify(result.metafile));
