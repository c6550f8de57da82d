import test from 'node:test';
import assert from 'node:assert/strict';
import { fmt, esc } from '../../host/web/scripts/core/text/format.js';
import { moneyText, currencyLabelOf, unitFactorOf } from '../../host/web/scripts/core/product/money.js';

test('amounts show in the chosen unit with Persian digits; what is not a number shows as zero', () => {
  const cases = [
    // stored rial, unit, shown
    [1250000, 'rial', '۱٬۲۵۰٬۰۰۰'],
    [1250000, 'toman', '۱۲۵٬۰۰۰'],
    [1255, 'toman', '۱۲۵٫۵'],
    [0, 'toman', '۰'],
    [undefined, 'rial', '۰'],
    ['abc', 'rial', '۰'],
    ['3000', 'toman', '۳۰۰'],
  ];
  for (const [stored, unit, shown] of cases) assert.equal(moneyText(stored, unit), shown, `${stored} ${unit}`);
  assert.deepEqual([currencyLabelOf('toman'), currencyLabelOf('rial'), currencyLabelOf(undefined)], ['تومان', 'ریال', 'ریال']);
  assert.deepEqual([unitFactorOf('toman'), unitFactorOf('rial')], [10, 1]);
});

test('fmt and esc', () => {
  assert.deepEqual([fmt(null), fmt(''), fmt(12), fmt('x')], ['۰', '۰', '۱۲', 'ناعدد']);
  assert.equal(esc(`<a href="x">'&'</a>`), '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
  assert.equal(esc(null), '');
});
