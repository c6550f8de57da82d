import test from 'node:test';
import assert from 'node:assert/strict';
import {
  contrastRatio, textColourOn, readableInk, tintOf, colourChannels, LIGHT_TEXT, DARK_TEXT,
} from '../../host/web/scripts/core/text/colour-contrast.js';
import { catalogHtml } from '../../host/web/scripts/core/outputs/catalog-markup.js';
import { DEFAULT_SETTINGS, DEFAULT_COLOR } from '../../host/web/scripts/core/product/store-settings.js';

test('contrast as WCAG counts it: the known pairs', () => {
  assert.equal(contrastRatio('#000', '#fff'), 21);
  assert.equal(contrastRatio('#777', '#777'), 1);
  // Amber under white text, as the shops found it.
  assert.equal(contrastRatio('#fff', '#f59e0b').toFixed(2), '2.15');
  assert.equal(contrastRatio('#ffffff', '#155e75'), contrastRatio('#155e75', '#fff'), 'symmetric');
});

test('the text on a shop colour is the one that reads best, at 4.5:1 wherever either can', () => {
  const cases = [
    [DEFAULT_COLOR, LIGHT_TEXT], ['#f59e0b', DARK_TEXT], ['#ffff00', DARK_TEXT], ['#000000', LIGHT_TEXT],
    ['#B42318', LIGHT_TEXT], ['#0f0', DARK_TEXT], ['#7c3aed', LIGHT_TEXT], ['#22c55e', DARK_TEXT],
  ];
  for (const [colour, text] of cases) {
    assert.equal(textColourOn(colour), text, colour);
    assert.ok(contrastRatio(textColourOn(colour), colour) >= 4.5, colour);
  }
  // Every grey: the chosen text is never the worse of the two.
  for (let v = 0; v < 256; v += 5) {
    const grey = '#' + v.toString(16).padStart(2, '0').repeat(3);
    const chosen = textColourOn(grey);
    const other = chosen === LIGHT_TEXT ? DARK_TEXT : LIGHT_TEXT;
    assert.ok(contrastRatio(chosen, grey) >= contrastRatio(other, grey), grey);
  }
});

test('not a colour: white text, the colour kept as it was, nothing thrown', () => {
  for (const bad of ['', 'red', '#12', '#gggggg', null, undefined, 'url(x)']) {
    assert.equal(colourChannels(bad), null, String(bad));
    assert.equal(textColourOn(bad), LIGHT_TEXT, String(bad));
    assert.equal(readableInk(bad, ['#fff']), bad, String(bad));
  }
});

test('a colour as text is kept when it reads, else darkened just enough', () => {
  assert.equal(readableInk(DEFAULT_COLOR, ['#fff', tintOf(DEFAULT_COLOR, 0x22 / 255)]), DEFAULT_COLOR);
  for (const colour of ['#f59e0b', '#ffff00', '#00ffff', '#ffffff']) {
    const backgrounds = ['#ffffff', tintOf(colour, 0x22 / 255), '#f3f3f3'];
    const ink = readableInk(colour, backgrounds);
    for (const bg of backgrounds) assert.ok(contrastRatio(ink, bg) >= 4.5, `${colour} -> ${ink} on ${bg}`);
    // Darkened, not another hue: each channel keeps its share.
    const [r, g, b] = colourChannels(colour);
    const [r2, g2, b2] = colourChannels(ink);
    if (r && g) assert.ok(Math.abs(r2 / r - g2 / g) < 0.02, `${colour} -> ${ink}`);
    assert.ok(r2 <= r && g2 <= g && b2 <= b, `${colour} -> ${ink}`);
  }
});

test('the catalogue in amber: dark text on the colour, the category names darkened; the usual colour as before', () => {
  const products = [{ id: 1, name: 'a', category: 'نور', price: 10, status: 'موجود' }];
  const amber = (theme) => catalogHtml({ products, settings: { ...DEFAULT_SETTINGS, theme, color: '#f59e0b' } });
  assert.match(amber('modern'), /\.table tr\.cat td\{background:#f59e0b!important;color:#17242b!important;/);
  assert.match(amber('modern'), /\.head\{background:linear-gradient\(135deg,#f59e0b,#f59e0b\)!important;color:#17242b!important;/);
  const ink = readableInk('#f59e0b', [tintOf('#f59e0b', 0x22 / 255), '#f3f3f3', '#ffffff']);
  assert.notEqual(ink, '#f59e0b');
  assert.match(amber('classic'), new RegExp(`\\.table tr\\.cat td\\{background:#f59e0b22!important;color:${ink}!important;`));
  assert.match(amber('compact'), new RegExp(`a\\{color:${ink};`));
  const usual = catalogHtml({ products, settings: { ...DEFAULT_SETTINGS, theme: 'modern' } });
  assert.match(usual, /\.head\{background:linear-gradient\(135deg,#155e75,#102d3b\)!important;color:#fff!important;/);
  assert.match(usual, /\.table tr\.cat td\{background:#155e75!important;color:#fff!important;/);
  assert.match(usual, /a\{color:#155e75;/);
});
