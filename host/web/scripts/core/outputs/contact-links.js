// The shop's contacts as the catalogue shows them: each one the shop filled
// in, with the link a phone opens for it (a call, a WhatsApp or Telegram
// chat, the Instagram page, the website) when its value reads as one. A
// value that does not is shown as typed, without a link: a guessed link
// that opens the wrong chat is worse than none.

import { normalizedUrl } from '../product/product.js';
import { toAsciiDigits } from '../text/text-fold.js';

// Iran's country code: a number written the local way (0912…) is dialled
// from abroad, and opened by WhatsApp, as 98912….
const HOME_COUNTRY_CODE = '98';

// The digits of a phone number typed with any digits, blanks, dashes,
// dots and brackets, keeping a leading "+"; null when anything else is in it.
function phoneDigits(value) {
  const text = toAsciiDigits(value).trim();
  if (!/^\+?[\d\s\-.()\u200C\u200E\u200F]+$/.test(text)) return null;
  const digits = text.replace(/\D/g, '');
  if (digits.length < 3 || digits.length > 15) return null;
  return { plus: text.startsWith('+'), digits };
}

export function telHref(value) {
  const phone = phoneDigits(value);
  return phone ? 'tel:' + (phone.plus ? '+' : '') + phone.digits : null;
}

// wa.me takes the full international number in digits only.
export function whatsappHref(value) {
  const text = String(value == null ? '' : value).trim();
  const link = /^(?:https?:\/\/)?(?:wa\.me|api\.whatsapp\.com|chat\.whatsapp\.com)\//i.test(text);
  if (link) return normalizedUrl(text);
  const phone = phoneDigits(text);
  if (!phone || phone.digits.length < 8) return null;
  let { digits } = phone;
  if (!phone.plus) {
    if (digits.startsWith('00')) digits = digits.slice(2);
    else if (digits.startsWith('0')) digits = HOME_COUNTRY_CODE + digits.slice(1);
  }
  return 'https://wa.me/' + digits;
}

// A handle typed as "@name", "name" or as a link to the site itself;
// null when it is none of these.
function handleOf(value, hosts, pattern) {
  let text = String(value == null ? '' : value).trim();
  const host = new RegExp('^(?:https?:\\/\\/)?(?:www\\.)?(?:' + hosts.join('|') + ')\\/', 'i');
  if (host.test(text)) text = text.replace(host, '').replace(/[/?#].*$/, '');
  else text = text.replace(/^@/, '');
  return pattern.test(text) ? text : null;
}

export function telegramHref(value) {
  const text = String(value == null ? '' : value).trim();
  // A link to Telegram (a channel, a post, an invitation) is a link as it is.
  if (/^(?:https?:\/\/)?(?:www\.)?(?:t\.me|telegram\.me)\/\S+$/i.test(text)) return normalizedUrl(text);
  const handle = handleOf(text, ['t\\.me', 'telegram\\.me'], /^[A-Za-z][A-Za-z0-9_]{4,31}$/);
  return handle ? 'https://t.me/' + handle : null;
}

export function instagramHref(value) {
  const handle = handleOf(value, ['instagram\\.com', 'instagr\\.am'], /^[A-Za-z0-9._]{1,30}$/);
  return handle && !/^\.+$/.test(handle) ? 'https://instagram.com/' + handle : null;
}

// A website typed with or without its scheme: a host name with a dot and
// no blank, made http(s) as product links are.
export function websiteHref(value) {
  const text = String(value == null ? '' : value).trim();
  if (!/^(?:https?:\/\/)?[^\s/?#@]+\.[^\s/?#@]{2,}(?:[/?#]\S*)?$/i.test(text)) return null;
  return normalizedUrl(text);
}

// The channel field holds a Telegram channel ("@name" or its link), or
// another network's page; a bare word is no link.
function channelHref(value) {
  return (/^@|^(?:https?:\/\/)?(?:t\.me|telegram\.me)\//i.test(value) ? telegramHref(value) : null) || websiteHref(value);
}

const CONTACTS = [
  ['phone', 'تلفن', telHref],
  ['whatsapp', 'واتس‌اپ', whatsappHref],
  ['telegram', 'تلگرام', telegramHref],
  ['channel', 'کانال', channelHref],
  ['instagram', 'اینستاگرام', instagramHref],
  ['website', 'وب‌سایت', websiteHref],
  ['address', 'نشانی', () => null],
];

/**
 * The contacts of a settings record that are filled in, in the catalogue's
 * order: { key, label, value, href } with href null for a value that reads
 * as no link.
 */
export function catalogContacts(s) {
  return CONTACTS.map(([key, label, hrefOf]) => {
    const value = s[key] == null ? '' : String(s[key]).trim();
    return { key, label, value, href: value ? hrefOf(value) : null };
  }).filter((c) => c.value !== '');
}
