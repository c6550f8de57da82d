// The published catalogue: one stand-alone HTML text built from the visible
// list, the store settings and the ad text. Interactive form (search bar and
// filter script) for the catalogue file and the package; plain form for print.

import { esc, fmt } from '../text/format.js';
import { AVAILABLE, UNAVAILABLE, CALL_FOR_PRICE, PRICE_LABELS, callsForPrice, groupLabel, linkWrap } from '../product/product.js';
import { currencyLabelOf, moneyText } from '../product/money.js';
import { themeColor } from '../product/store-settings.js';
import { LIGHT_TEXT, readableInk, textColourOn, tintOf } from '../text/colour-contrast.js';
import { foldQuery } from '../text/text-fold.js';
import { catalogContacts } from './contact-links.js';

// Price lines [label, amount] of one product for the chosen price mode,
// before empty ones are dropped.
export function priceColumns(p, priceMode) {
  const orSalePrice = (v) => (Number(v) ? v : p.price);
  switch (priceMode) {
    case 'sale':
      return [[PRICE_LABELS.price, p.price]];
    case 'wholesale':
      return [[PRICE_LABELS.wholesalePrice, orSalePrice(p.wholesalePrice)]];
    case 'consumer':
      return [[PRICE_LABELS.consumerPrice, orSalePrice(p.consumerPrice)]];
    case 'all':
      return [
        ['خرید', p.purchasePrice],
        ['فروش', p.price],
        ['همکاری', p.wholesalePrice],
        ['مصرف‌کننده', p.consumerPrice],
        ['ویژه', p.discountPrice],
      ];
    default:
      return [['قیمت', p.price], ['قیمت ویژه', p.discountPrice]];
  }
}

// Nothing on the contact line becomes a link, and WhatsApp is not on it.
export function contactParts(s) {
  return [['تلفن: ', s.phone], ['وب‌سایت: ', s.website], ['کانال: ', s.channel], ['اینستاگرام: ', s.instagram]]
    .filter(([, value]) => value != null && String(value) !== '');
}

export function contactText(s) {
  return contactParts(s).map(([prefix, value]) => prefix + value).join(' | ');
}

// Every contact the shop filled in, each a link a phone opens where it has
// one (in the catalogue file; the print-out writes them as text). Each value
// is isolated from the right-to-left line around it, or a phone such as
// 021-555 would read 555-021 and @shop would read shop@.
function contactsHtml(s, interactive) {
  const contacts = catalogContacts(s);
  if (!contacts.length) return '';
  return '<div class="contacts">' + contacts.map(({ key, label, value, href }) => {
    const inner = `<b>${label}:</b> <bdi>${esc(value)}</bdi>`;
    if (!interactive || !href) return `<span class="contact" data-contact="${key}">${inner}</span>`;
    const away = href.startsWith('tel:') ? '' : ' target="_blank" rel="noopener"';
    return `<a class="contact" data-contact="${key}" href="${esc(href)}"${away}>${inner}</a>`;
  }).join('') + '</div>';
}

export function outputThemeName(theme) {
  if (theme === 'classic') return 'کلاسیک';
  if (theme === 'modern') return 'مدرن';
  return 'فشرده';
}

function catalogAccent(s) {
  return themeColor(s.color);
}

// The shop's colour as text (on white, on its own tint, on the compact
// theme's grey) and the text on it: the colour itself and white for the
// usual dark colours; a darker shade and dark text for a light one.
export function accentColours(accent) {
  return {
    accent,
    ink: readableInk(accent, [tintOf(accent, 0x22 / 255), '#f3f3f3', '#ffffff']),
    on: textColourOn(accent),
  };
}

function catalogBaseCss(a, ink) {
  return `@page{size:A4 portrait;margin:6mm}
*{box-sizing:border-box}
body{font-family:Tahoma,Arial,sans-serif;margin:0;background:#f4f7f8;color:#17242b}
.bar{position:sticky;top:0;z-index:5;background:${a};padding:10px;display:flex;flex-wrap:wrap;gap:8px}
.bar input,.bar select,.bar button{font:inherit;font-size:16px;min-height:44px;padding:9px;border:0;border-radius:8px}
.bar input{flex:1;min-width:260px}
.page{width:calc(100% - 28px);max-width:1400px;margin:14px auto;background:#fff;padding:16px;border-radius:12px}
.head{text-align:center;border-bottom:3px solid ${a};padding-bottom:10px;margin-bottom:10px}
.logo{max-height:65px;max-width:180px;object-fit:contain}
.head h1{font-size:22px;margin:5px}
.meta{font-size:12px;line-height:1.9}
.contacts{display:flex;flex-wrap:wrap;justify-content:center;gap:6px;margin-top:6px;font-size:13px}
.contact{display:inline-block;padding:6px 10px;border:1px solid #cbd5da;border-radius:999px;background:#fff;color:#17242b;line-height:1.5}
.contact b{font-weight:normal;color:#556}
.table{width:100%;table-layout:auto;border-collapse:collapse}
.table th,.table td{border:1px solid #aab5ba;padding:5px;text-align:center;vertical-align:middle}
.table th{background:#e7f0f3}
.table td.name{text-align:right;font-weight:bold}
.table td.name,.table td.desc{overflow-wrap:anywhere}
.sku{display:block;color:#667;font-weight:normal;margin-top:4px}
.table td.desc{text-align:right;font-size:12px;line-height:1.8;color:#3f4d54;white-space:pre-line}
.table td img{width:65px;height:65px;object-fit:contain}
.table tr.cat{cursor:pointer;user-select:none}
.table tr.cat td{text-align:center;background:${a}22;color:${ink};font-weight:bold;font-size:17px;padding:9px;border-top:3px solid ${a}}
.cat-arrow{display:inline-block;font-size:12px;margin-left:6px;transition:transform .15s}
tr.cat.collapsed .cat-arrow{transform:rotate(-90deg)}
.badge{display:inline-block;border-radius:999px;padding:6px 10px;font-weight:bold}
.badge.ok{background:#d1fadf;color:#05603a}
.badge.no{background:#fee4e2;color:#b42318}
.table td.prices{text-align:right;font-size:14px;font-weight:700;line-height:1.8}
.prices b{font-size:12px}
.price-num{direction:ltr;unicode-bidi:isolate;font-variant-numeric:tabular-nums;white-space:nowrap}
.table td.status-cell{white-space:nowrap}
.ad{border:2px solid ${a};border-radius:9px;margin-top:14px;padding:14px;line-height:1.9;white-space:pre-line}
a{color:${ink};text-decoration:none}
a:hover{text-decoration:underline}
@media (max-width:700px){.page{margin:0;padding:6px}.table{font-size:10px}.table td img{width:48px;height:48px}}
@media print{
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
html,body,.page,.table{width:198mm;max-width:none;margin:0;padding:0}
body{background:#fff}
.bar{display:none}
.page{border-radius:0}
tr.item{break-inside:avoid;page-break-inside:avoid}
tr.cat{break-after:avoid;page-break-after:avoid}
.badge{font-size:12px} /* so a badge fits the narrow status column on A4 */
}
`;
}

// A phone's width: each product becomes a card (the table's columns cannot
// hold a fifteen-digit amount there). After the theme rules, so that it wins
// over them; print keeps the table. No display rule is important: the bar's
// filter hides rows through their own style.
function catalogNarrowCss() {
  return `@media screen and (max-width:700px){
.bar input{flex-basis:100%}
.bar select{flex:1 1 0;min-width:0}
.page{width:100%!important;margin:0!important;padding:8px!important;border-radius:0!important;box-shadow:none!important}
.table,.table tbody,.table tr,.table tr>td:nth-child(n){display:block;width:auto!important}
.table colgroup,.table thead{display:none}
.table tr.cat td{border-radius:8px!important;margin-top:10px!important}
.table.no-pics tr.item{grid-template-areas:"name name" "desc desc" "prices prices" "status status"}
.table tr.item{position:relative;display:grid;grid-template-columns:auto minmax(0,1fr);grid-template-areas:"pic name" "pic desc" "prices prices" "status status";column-gap:10px;margin:8px 0;padding:10px;background:#fff;border:1px solid #cbd5da;border-radius:10px;box-shadow:0 2px 6px #0b223314}
.table tr.item>td:nth-child(n){border:0!important;border-radius:0!important;padding:2px 0!important;background:none!important;text-align:right!important;font-size:13px!important}
.table tr.item>td:first-child{position:absolute;top:6px;left:8px;color:#667;font-size:11px!important}
.table tr.item>td.name{grid-area:name;font-size:15px!important;padding-left:28px!important}
.table tr.item>td.name .sku{font-size:12px}
.table tr.item>td.desc{grid-area:desc;font-size:12px!important;line-height:1.7!important}
.table tr.item>td.pic{grid-area:pic;align-self:start}
.table tr.item>td.pic img{width:72px!important;height:72px!important}
.table tr.item>td.prices{grid-area:prices;font-size:15px!important;line-height:1.9!important;margin-top:6px;border-top:1px dashed #cbd5da!important;padding-top:6px!important}
.table tr.item>td.prices b{font-size:12px!important}
.table tr.item>td.status-cell{grid-area:status}
.table tr.item>td:empty{display:none}
.badge{font-size:12px!important}
}
`;
}

// Theme rules come after the base rules and are all important, so they win
// on screen and in print; only a theme's own print block changes them again.
function outputThemeCss(theme, { accent: a, ink, on }) {
  if (theme === 'modern') {
    return `body{background:linear-gradient(135deg,#eaf1f5,#fff)!important;color:#10222c!important}
.page{max-width:1250px!important;border:0!important;box-shadow:0 16px 45px #0b223322!important;border-radius:22px!important;padding:22px!important}
.head{background:linear-gradient(135deg,${a},${on === LIGHT_TEXT ? '#102d3b' : a})!important;color:${on}!important;border:0!important;border-radius:18px!important;padding:22px!important;margin-bottom:18px!important}
.head h1{font-size:28px!important}
.meta{color:${on === LIGHT_TEXT ? '#eef7fa' : on}!important}
.table{border-collapse:separate!important;border-spacing:0 9px!important}
.table th{background:#102d3b!important;color:#fff!important;border:0!important;padding:11px!important}
.table td{background:#fff!important;border:0!important;border-top:1px solid #dce5e9!important;border-bottom:1px solid #dce5e9!important;padding:10px!important}
.table tr.item td:first-child{border-radius:0 12px 12px 0!important}
.table tr.item td:last-child{border-radius:12px 0 0 12px!important}
.table tr.cat td{background:${a}!important;color:${on}!important;font-size:18px!important;border:0!important;border-radius:12px!important;box-shadow:0 6px 16px ${a}33!important}
.badge{padding:7px 12px!important}
.ad{border:0!important;border-right:5px solid ${a}!important;background:${a}10!important;border-radius:12px!important}
@media print{
body{background:#fff!important}
.page{box-shadow:none!important;max-width:none!important;padding:0!important}
.head{border-radius:8px!important}
.table{border-spacing:0 4px!important}
.table td.status-cell{padding-left:2px!important;padding-right:2px!important}
.badge{padding:4px 8px!important}
}
`;
  }
  if (theme === 'compact') {
    return `body{background:#fff!important;color:#111!important;font-size:10px!important}
.page{width:100%!important;max-width:none!important;margin:0!important;border-radius:0!important;box-shadow:none!important;padding:4px!important}
.head{padding-top:3px!important;padding-bottom:5px!important;margin-bottom:4px!important;border-bottom:2px solid ${a}!important}
.head h1{font-size:15px!important;margin:1px!important}
.logo{max-height:34px!important}
.meta{font-size:8px!important;line-height:1.3!important}
.table{width:100%!important;border-collapse:collapse!important;table-layout:auto!important}
.table th,.table td{border:1px solid #aaa!important;padding:1px 2px!important;font-size:8.5px!important;line-height:1.15!important}
.table th{background:#efefef!important;color:#111!important}
.table td img{width:28px!important;height:28px!important}
.table td.desc{font-size:8px!important;line-height:1.2!important}
.table td.prices{font-size:8.5px!important;line-height:1.2!important}
.prices b{font-size:8px!important}
.table tr.cat td{font-size:9px!important;padding:2px!important;background:#f3f3f3!important;color:${ink}!important;border-top:1px solid ${a}!important}
.badge{font-size:8px!important;padding:2px 5px!important}
.ad{font-size:8px!important;padding:4px!important;margin-top:4px!important}
.contacts{font-size:8px!important;gap:3px!important;margin-top:2px!important}
.contact{padding:1px 5px!important}
@page{size:A4 landscape;margin:5mm}
@media print{
html,body,.page,.table{width:287mm!important}
.page{padding:0!important}
}
@media screen{.meta,.contacts,.table th,.table td,.table td.desc,.table td.prices,.prices b,.table tr.cat td,.badge,.ad{font-size:10px!important}}
@media screen{.table td.pic a{display:inline-block;min-width:24px;min-height:24px}}
`;
  }
  return `body{background:#f4f7f8!important;color:#17242b!important}
.page{background:#fff!important;border-radius:12px!important;box-shadow:none!important}
.head{background:#fff!important;color:#17242b!important;border-bottom:3px solid ${a}!important;border-radius:0!important;padding-bottom:10px!important}
.table{border-collapse:collapse!important;border-spacing:0!important}
.table th,.table td{border:1px solid #aab5ba!important;padding:5px!important}
.table th{background:#e7f0f3!important;color:#17242b!important}
.table tr.cat td{background:${a}22!important;color:${ink}!important;border-top:3px solid ${a}!important;border-radius:0!important}
@media print{body{background:#fff!important}.table td.status-cell{padding-left:2px!important;padding-right:2px!important}}
`;
}

// The folding rule of text-fold.js, inside the catalogue file: the forms of
// a typed query (a second one with every ZWNJ taken out, when that differs).
// Blanks fold to one space but are not trimmed, so a query that ends in a
// space still matches only where a space follows. Old-style script, as it
// runs in whatever browser opens the file; the unit tests hold it to foldQuery.
export const CATALOG_QUERY_FOLD_SCRIPT = String.raw`function catalogQueryForms(query) {
    function fold(s) {
      return s.replace(/[\u064A\u0649]/g, '\u06CC').replace(/\u0643/g, '\u06A9').replace(/\u0629/g, '\u0647')
        .replace(/[\u064B-\u065F\u0670\u0640]/g, '')
        .replace(/[\u06F0-\u06F9\u0660-\u0669]/g, function (d) { return String(d.charCodeAt(0) & 15); })
        .replace(/[\u0000-\u0020\u007F-\u00A0\u061C\u1680\u2000-\u200F\u2028-\u202F\u205F\u2060\u2066-\u2069\u3000\uFEFF]+/g, ' ')
        .toLowerCase();
    }
    var s = String(query);
    if (!/^[\u0000-\u007F\u00A0\u0600-\u0674\u0679-\u06FF\u200B-\u200F]*$/.test(s)) s = s.normalize('NFKC');
    var spaced = fold(s);
    var joined = fold(s.replace(/\u200C/g, ''));
    return joined === spaced ? [spaced] : [spaced, joined];
  }`;

// Runs inside the opened catalogue file, never in the page: it is written
// into the document as this source text.
export const CATALOG_FILTER_SCRIPT = `function catalogFilterScript() {
  var TIP = 'برای باز یا بسته کردن کلیک کنید؛ برای انتخاب این دسته دوبار کلیک کنید';
  var collapsed = new Set();
  var search = document.getElementById('search');
  var fcat = document.getElementById('fcat');
  var fst = document.getElementById('fst');
  var catRows = Array.prototype.slice.call(document.querySelectorAll('tr.cat'));
  var itemRows = Array.prototype.slice.call(document.querySelectorAll('tr.item'));
  ${CATALOG_QUERY_FOLD_SCRIPT}
  function found(text, forms) {
    for (var i = 0; i < forms.length; i++) if (text.indexOf(forms[i]) !== -1) return true;
    return false;
  }
  function run() {
    var q = catalogQueryForms(search.value);
    var cat = fcat.value;
    var st = fst.value;
    itemRows.forEach(function (r) {
      var show = (!q[0] || found(r.getAttribute('data-search'), q))
        && (!cat || r.getAttribute('data-cat') === cat)
        && (!st || r.getAttribute('data-status') === st)
        && !collapsed.has(r.getAttribute('data-cat'));
      r.style.display = show ? '' : 'none';
    });
    catRows.forEach(function (r) {
      var label = r.getAttribute('data-cat');
      r.classList.toggle('collapsed', collapsed.has(label) || (!!cat && label !== cat));
    });
  }
  search.addEventListener('input', run);
  fcat.addEventListener('change', function () { collapsed.clear(); run(); });
  fst.addEventListener('change', run);
  catRows.forEach(function (r) {
    r.title = TIP;
    r.addEventListener('click', function () {
      var label = r.getAttribute('data-cat');
      if (collapsed.has(label)) collapsed.delete(label); else collapsed.add(label);
      run();
    });
    // The two clicks before a double click have toggled twice; clearing the
    // set wipes any trace of them.
    r.addEventListener('dblclick', function (e) {
      e.preventDefault();
      collapsed.clear();
      fcat.value = r.getAttribute('data-cat');
      run();
    });
  });
  run();
}`;

// A row's search text: name, SKU, category field and description, each
// folded and joined by single spaces; on a second line the same with every
// ZWNJ taken out, when that differs. A folded query holds no line break.
function catalogSearchText(p) {
  const forms = [p.name, p.sku, p.category, p.description].map((v) => foldQuery(v));
  const spaced = forms.map((f) => f[0]).join(' ');
  const joined = forms.map((f) => f[f.length - 1]).join(' ');
  return joined === spaced ? spaced : spaced + '\n' + joined;
}

// withPictures: whether the list has a picture column (some product of it
// has a picture); a product without one leaves its cell empty.
function catalogItemRow(p, number, label, unit, s, pictureSrc, withPictures) {
  const search = catalogSearchText(p);
  const picture = pictureSrc ? linkWrap(p, `<img src="${esc(pictureSrc)}" alt="${esc(p.name)}">`, '') : '';
  const prices = callsForPrice(p) ? `<div class="call-price"><b>${CALL_FOR_PRICE}</b></div>` : priceColumns(p, s.priceMode)
    .filter(([, amount]) => Number(amount))
    .map(([name, amount]) => `<div><b>${name} (${unit}):</b> <span class="price-num">${moneyText(amount, s.currency)}</span></div>`)
    .join('');
  const badge = p.status === AVAILABLE || callsForPrice(p) ? 'ok' : 'no';
  return `<tr class="item" data-search="${esc(search)}" data-cat="${esc(label)}" data-status="${esc(p.status)}">`
    + `<td>${number}</td>`
    + `<td class="name">${linkWrap(p, esc(p.name), '')}<span class="sku">${esc(p.sku)}</span></td>`
    + `<td class="desc">${esc(p.description)}</td>`
    + (withPictures ? `<td class="pic">${picture}</td>` : '')
    + `<td class="prices">${prices}</td>`
    + `<td class="status-cell"><span class="badge ${badge}">${esc(p.status)}</span></td>`
    + '</tr>';
}

// The catalogue of `products` (in their order) for the settings record `s`
// and the ad text, as one stand-alone document. `pictures` (product id ->
// data URL) gives the pictures as the outputs carry them; without it each
// product's own picture is used.
export function catalogHtml(options) {
  return [...catalogPieces(options)].join('');
}

// The same document in pieces, in order: the head and the table's opening,
// then each category's row and each product's row, one piece each (a row
// made only when its piece is asked for), then the rest. Joined, they are
// catalogHtml's text; a cut between two pieces never falls inside an
// element's text, so a document written piece by piece is the same document.
export function* catalogPieces({ products: list, settings: s, adText = '', interactive = true, pictures = null }) {
  const groups = new Map();
  for (const p of list) {
    const label = groupLabel(p);
    if (!groups.has(label)) groups.set(label, []);
    groups.get(label).push(p);
  }
  const accent = esc(catalogAccent(s));
  const colours = accentColours(accent);
  const unit = currencyLabelOf(s.currency);
  const theme = s.theme || 'classic';

  const ad = String(adText).trim();

  const pictureOf = (p) => (pictures ? pictures.get(p.id) : p.imageData);
  // A list without pictures has no picture column.
  const withPictures = list.some((p) => !!pictureOf(p));
  const widths = withPictures ? ['6%', '28%', '21%', '12%', '23%', '10%'] : ['6%', '32%', '27%', '25%', '10%'];
  const headings = withPictures ? ['ردیف', 'نام کالا', 'توضیحات', 'تصویر', 'قیمت‌ها', 'وضعیت'] : ['ردیف', 'نام کالا', 'توضیحات', 'قیمت‌ها', 'وضعیت'];
  const bar = interactive
    ? '<div class="bar">'
      + '<input id="search" placeholder="جست‌وجوی نام یا مدل...">'
      + '<select id="fcat" aria-label="دسته‌بندی"><option value="">همه دسته‌ها</option>'
      + [...groups.keys()].map((g) => `<option value="${esc(g)}">${esc(g)}</option>`).join('')
      + '</select>'
      + '<select id="fst" aria-label="وضعیت"><option value="">همه وضعیت‌ها</option><option value="' + AVAILABLE + '">' + AVAILABLE + '</option>'
      + '<option value="' + UNAVAILABLE + '">' + UNAVAILABLE + '</option>'
      + (list.some(callsForPrice) ? '<option value="' + CALL_FOR_PRICE + '">' + CALL_FOR_PRICE + '</option>' : '') + '</select>'
      + '<button type="button" onclick="window.print()">چاپ / PDF</button>'
      + '</div>'
    : '';

  yield '<!doctype html>\n'
    + '<html lang="fa" dir="rtl">\n<head>\n<meta charset="utf-8">\n'
    + '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
    + `<title>${esc(s.storeName)} - لیست قیمت ${esc(s.listNumber)}</title>\n`
    + `<style>\n${catalogBaseCss(accent, colours.ink)}${outputThemeCss(theme, colours)}${catalogNarrowCss()}</style>\n`
    + '</head>\n<body>\n'
    + bar
    + '<div class="page">'
    + '<div class="head">'
    + (s.logoData ? `<img class="logo" src="${esc(s.logoData)}" alt="">` : '')
    + `<h1>${esc(s.storeName)}</h1>`
    + '<div class="meta">'
    + `لیست قیمت شماره ${fmt(s.listNumber)} | تاریخ ${new Date().toLocaleDateString('fa-IR')} | `
    + `${fmt(list.length)} کالا`
    + '</div>' + contactsHtml(s, interactive) + '</div>'
    + `<table class="table${withPictures ? '' : ' no-pics'}"><colgroup>`
    + widths.map((w) => `<col style="width:${w}">`).join('')
    + '</colgroup><thead><tr>'
    + headings.map((h, i) => `<th style="width:${widths[i]}">${h}</th>`).join('')
    + '</tr></thead><tbody>';

  let number = 0;
  for (const [label, items] of groups) {
    yield `<tr class="cat" data-cat="${esc(label)}"><td colspan="${widths.length}"><span class="cat-arrow">▼</span> ${esc(label)}</td></tr>`;
    for (const p of items) {
      yield catalogItemRow(p, ++number, label, unit, s, pictureOf(p), withPictures);
    }
  }

  yield '</tbody></table>'
    + (ad ? `<div class="ad">${esc(ad)}</div>` : '')
    + '</div>\n'
    // "<\/" keeps the page's own script element from ending here.
    + (interactive ? `<script>(${CATALOG_FILTER_SCRIPT})();<\/script>\n` : '')
    + '</body>\n</html>\n';
}
