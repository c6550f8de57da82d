import test from 'node:test';
import assert from 'node:assert/strict';
import {
  telHref, whatsappHref, telegramHref, instagramHref, websiteHref, catalogContacts,
} from '../../host/web/scripts/core/outputs/contact-links.js';

test('each contact as the link a phone opens, or none when its value reads as no link', () => {
  const cases = [
    [telHref, '۰۲۱-۵۵۵ ۱۲۳۴', 'tel:0215551234'],
    [telHref, '+98 (21) 555.1234', 'tel:+98215551234'],
    [telHref, '021 داخلی 2', null],
    [telHref, 'javascript:alert(1)', null],
    [whatsappHref, '0912 345 6789', 'https://wa.me/989123456789'],
    [whatsappHref, '+44 7700 900123', 'https://wa.me/447700900123'],
    [whatsappHref, '0098 912 345 6789', 'https://wa.me/989123456789'],
    [whatsappHref, 'wa.me/989123456789', 'https://wa.me/989123456789'],
    [whatsappHref, '0912', null],
    [whatsappHref, 'شماره واتس‌اپ', null],
    [telegramHref, '@shop_tehran', 'https://t.me/shop_tehran'],
    [telegramHref, 'shop_tehran', 'https://t.me/shop_tehran'],
    [telegramHref, 'https://t.me/+AbCdEf', 'https://t.me/+AbCdEf'],
    [telegramHref, '@ab', null],
    [telegramHref, 'کانال ما', null],
    [instagramHref, '@test.shop', 'https://instagram.com/test.shop'],
    [instagramHref, 'https://www.instagram.com/test.shop/?hl=fa', 'https://instagram.com/test.shop'],
    [instagramHref, '..', null],
    [instagramHref, 'صفحه ما', null],
    [websiteHref, 'shop.example', 'https://shop.example'],
    [websiteHref, 'http://shop.example/a?b=1', 'http://shop.example/a?b=1'],
    [websiteHref, 'javascript:alert(1)', null],
    [websiteHref, 'سایت ما', null],
  ];
  for (const [hrefOf, value, href] of cases) assert.equal(hrefOf(value), href, `${hrefOf.name}(${value})`);
});

test('the catalogue\'s contacts: those filled in, in order, trimmed; the channel a Telegram or web link only when it reads as one', () => {
  const contacts = catalogContacts({
    phone: ' 021 ', whatsapp: '', telegram: null, channel: 'ایتا: shop', instagram: '@i.s', website: 'w.example', address: 'تهران',
  });
  assert.deepEqual(contacts.map(({ key, value, href }) => [key, value, href]), [
    ['phone', '021', 'tel:021'],
    ['channel', 'ایتا: shop', null],
    ['instagram', '@i.s', 'https://instagram.com/i.s'],
    ['website', 'w.example', 'https://w.example'],
    ['address', 'تهران', null],
  ]);
  assert.equal(catalogContacts({ channel: '@my_channel' })[0].href, 'https://t.me/my_channel');
  assert.equal(catalogContacts({ channel: 'eitaa.com/shop' })[0].href, 'https://eitaa.com/shop');
});
