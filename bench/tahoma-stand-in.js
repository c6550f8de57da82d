// The page's font is Tahoma, which on Windows has the Persian letters. A
// Linux machine has no Tahoma: fontconfig gives some other font, often one
// without Persian, and every Persian run of text then goes through font
// fallback, which costs layout time a Windows user never pays. With
// TAHOMA=stand-in, the browser a bench starts finds DejaVu Sans (which has
// Persian) under the name Tahoma, as a Windows machine would find Tahoma.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const STAND_IN = 'DejaVu Sans';

function useTahomaStandIn() {
  if (process.env.TAHOMA !== 'stand-in') return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovrelin-fonts-'));
  const file = path.join(dir, 'fonts.conf');
  fs.writeFileSync(file, `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <test qual="any" name="family"><string>Tahoma</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>${STAND_IN}</string></edit>
  </match>
</fontconfig>
`);
  process.env.FONTCONFIG_FILE = file;
}

// What the browser gets for Tahoma, as fontconfig answers.
function tahomaFont() {
  try {
    return execFileSync('fc-match', ['Tahoma'], { encoding: 'utf8' }).trim();
  } catch (e) {
    return 'unknown (no fc-match)';
  }
}

module.exports = { useTahomaStandIn, tahomaFont };
