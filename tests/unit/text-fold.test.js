import { test } from 'node:test';
import assert from 'node:assert/strict';
import { foldText, foldForSearch, foldQuery, foldedIncludes, toAsciiDigits } from '../../host/web/scripts/core/text/text-fold.js';

test('foldText: each rule of the folding table', () => {
  const table = [
    // what, input, folded
    ['Arabic yeh and alef maksura as Persian yeh', 'سيمي \u0649', 'سیمی ی'],
    ['Arabic kaf as Persian kaf', 'كابل', 'کابل'],
    ['teh marbuta as heh', 'مدرسة', 'مدرسه'],
    ['harakat, superscript alef and tatweel removed', 'كِتابٌ رحمٰن مـــوبایل', 'کتاب رحمن موبایل'],
    ['Persian and Arabic-Indic digits as ASCII', 'آیفون ۱۵ و ٢٤٥', 'آیفون 15 و 245'],
    ['ZWNJ, no-break, thin and other blanks as one space, trimmed', '\u00a0میلی\u200cآمپر\u2009\u202f\t x\n', 'میلی آمپر x'],
    ['direction marks and the byte-order mark count as blanks', 'a\u200fb\ufeffc\u200e', 'a b c'],
    ['Latin case folded', 'CHG-25W Sku', 'chg-25w sku'],
    ['presentation forms through NFKC', '\uFEDB\uFE8E\uFE91\uFEDE \uFEF3', 'کابل ی'],
    ['absent values', undefined, ''],
    ['numbers as text', 125, '125'],
  ];
  for (const [what, input, want] of table) assert.equal(foldText(input), want, what);
});

test('the search pairs that differ only in how Persian is written find each other', () => {
  const pairs = [
    ['سیمی', 'سيمي'],
    ['كابل', 'کابل'],
    ['CHG-۲۵W', 'CHG-25W'],
    ['آیفون 15', 'آیفون ۱۵'],
    ['میلی آمپر', 'میلی\u200cآمپر'],
    ['میلیآمپر', 'میلی\u200cآمپر'],
    ['میلی\u200cآمپر', 'میلیآمپر'],
  ];
  for (const [stored, typed] of pairs) {
    assert.ok(foldedIncludes(foldForSearch('شارژر ' + stored + ' اصل'), foldQuery(typed)), `${typed} finds ${stored}`);
    assert.ok(foldedIncludes(foldForSearch(typed), foldQuery(stored)), `${stored} finds ${typed}`);
  }
  // What differs stays apart, and the two forms of a text never join into a match.
  assert.equal(foldedIncludes(foldForSearch('کابل شبکه'), foldQuery('کابل سیم')), false);
  assert.equal(foldedIncludes(foldForSearch('الف\u200cب'), foldQuery('ب الف')), false);
  assert.equal(foldedIncludes(foldForSearch('abc'), foldQuery('')), true, 'an empty query finds everything');
});

test('toAsciiDigits changes digits only', () => {
  assert.equal(toAsciiDigits('۱۲۳٬۴۵۶ ٧٨٩ ریال 0'), '123٬456 789 ریال 0');
  assert.equal(toAsciiDigits(null), '');
  // Called again on plain text (the pattern keeps no state between calls).
  assert.equal(toAsciiDigits('۵'), '5');
  assert.equal(toAsciiDigits('۵'), '5');
});
