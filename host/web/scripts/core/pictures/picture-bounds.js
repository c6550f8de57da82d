// What a chosen picture file is, read from its first bytes before anything
// decodes it, and whether the page may decode it: a picture's decoded size
// follows its pixels, not its file's bytes (a 20,000 by 20,000 PNG of a few
// megabytes takes 1.6 GB decoded), so the pixels are bounded before the
// browser is handed the file. The sentences say why and what to do.

import { fmt } from '../text/format.js';
import { fileSizeText } from '../text/file-size-text.js';

// The first bytes read to find a picture's size: a JPEG's size comes after
// its metadata, which a camera may make a few hundred kilobytes long.
export const PICTURE_HEAD_BYTES = 1024 * 1024;

export const PICTURE_BOUNDS = {
  maxBytes: 40 * 1024 * 1024,
  // 50 megapixels: a phone camera's largest pictures, about 200 MB decoded.
  maxPixels: 50 * 1000 * 1000,
  // Browsers refuse a canvas or decode past this side whatever the pixels.
  maxSide: 16384,
};

const TO_JPEG_OR_PNG = 'عکس را در برنامه عکس‌ها یا ویرایشگر عکس به‌صورت JPEG یا PNG ذخیره کنید و همان را انتخاب کنید.';
const SMALLER = 'عکس را در برنامه عکس‌ها یا ویرایشگر عکس با اندازه کوچک‌تر (مثلاً ۲۰۰۰ پیکسل در عرض) به‌صورت JPEG یا PNG ذخیره کنید و همان را انتخاب کنید.';

const u16be = (b, i) => (b[i] << 8) | b[i + 1];
const u16le = (b, i) => b[i] | (b[i + 1] << 8);
const u24le = (b, i) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16);
const u32be = (b, i) => ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3];
const u32le = (b, i) => (b[i] | (b[i + 1] << 8) | (b[i + 2] << 16)) + ((b[i + 3] << 24) >>> 0);
const ascii = (b, i, n) => String.fromCharCode(...b.subarray(i, i + n));

function pngSize(b) {
  if (b.length < 24 || ascii(b, 12, 4) !== 'IHDR') return null;
  return { width: u32be(b, 16), height: u32be(b, 20) };
}

// Walks the marker segments to the first frame header (SOF0..SOF15 but the
// DHT, JPG and DAC markers).
function jpegSize(b) {
  let i = 2;
  while (i + 9 < b.length) {
    if (b[i] !== 0xFF) return null;
    const marker = b[i + 1];
    if (marker === 0xFF) { i++; continue; }
    if (marker === 0xD8 || marker === 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { i += 2; continue; }
    if (marker >= 0xC0 && marker <= 0xCF && marker !== 0xC4 && marker !== 0xC8 && marker !== 0xCC) {
      return { height: u16be(b, i + 5), width: u16be(b, i + 7) };
    }
    i += 2 + u16be(b, i + 2);
  }
  return null;
}

function webpSize(b) {
  const chunk = ascii(b, 12, 4);
  if (chunk === 'VP8 ' && b.length >= 30) return { width: u16le(b, 26) & 0x3FFF, height: u16le(b, 28) & 0x3FFF };
  if (chunk === 'VP8L' && b.length >= 25) {
    const bits = u32le(b, 21);
    return { width: (bits & 0x3FFF) + 1, height: ((bits >>> 14) & 0x3FFF) + 1 };
  }
  if (chunk === 'VP8X' && b.length >= 30) return { width: u24le(b, 24) + 1, height: u24le(b, 27) + 1 };
  return null;
}

function bmpSize(b) {
  if (b.length < 26) return null;
  const headerSize = u32le(b, 14);
  if (headerSize === 12) return { width: u16le(b, 18), height: u16le(b, 20) };
  const height = u32le(b, 22) | 0;
  return { width: u32le(b, 18) | 0, height: Math.abs(height) };
}

// ISO boxes (HEIC, HEIF, AVIF): the brand of the 'ftyp' box names the kind.
const HEIF_BRANDS = ['heic', 'heix', 'hevc', 'hevx', 'heim', 'heis', 'mif1', 'msf1', 'mif2'];
function isoKind(b) {
  if (b.length < 16 || ascii(b, 4, 4) !== 'ftyp') return null;
  const boxEnd = Math.min(b.length, u32be(b, 0));
  const brands = [ascii(b, 8, 4)];
  for (let i = 16; i + 4 <= boxEnd; i += 4) brands.push(ascii(b, i, 4));
  if (brands.includes('avif') || brands.includes('avis')) return 'avif';
  if (brands.some((brand) => HEIF_BRANDS.includes(brand))) return 'heic';
  return null;
}

// The largest 'ispe' (the image's spatial extent) among the boxes read: an
// AVIF's picture and its thumbnail each have one.
function isoSize(b) {
  let found = null;
  for (let i = 4; i + 16 <= b.length; i++) {
    if (b[i] !== 0x69 || ascii(b, i, 4) !== 'ispe') continue;
    const size = { width: u32be(b, i + 8), height: u32be(b, i + 12) };
    if (!found || size.width * size.height > found.width * found.height) found = size;
  }
  return found;
}

// { kind, width, height } from a file's first bytes; kind is 'jpeg', 'png',
// 'gif', 'webp', 'bmp', 'avif', 'heic' or 'unknown', and width/height are
// null when the bytes read do not give them.
export function pictureHeader(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const found = (kind, size) => ({ kind, width: size ? size.width : null, height: size ? size.height : null });
  if (b.length >= 8 && b[0] === 0x89 && ascii(b, 1, 3) === 'PNG') return found('png', pngSize(b));
  if (b.length >= 3 && b[0] === 0xFF && b[1] === 0xD8 && b[2] === 0xFF) return found('jpeg', jpegSize(b));
  if (b.length >= 10 && ascii(b, 0, 4) === 'GIF8') return found('gif', { width: u16le(b, 6), height: u16le(b, 8) });
  if (b.length >= 16 && ascii(b, 0, 4) === 'RIFF' && ascii(b, 8, 4) === 'WEBP') return found('webp', webpSize(b));
  if (b.length >= 2 && ascii(b, 0, 2) === 'BM') return found('bmp', bmpSize(b));
  const iso = isoKind(b);
  if (iso) return found(iso, isoSize(b));
  return found('unknown', null);
}

function sizeText(header) {
  return `${fmt(header.width)} در ${fmt(header.height)} پیکسل`;
}

// Why the page does not decode this picture, as one Persian text, or null
// when it may: `bytes` is the file's size, `header` what pictureHeader read.
export function pictureRefusal(bytes, header, bounds = PICTURE_BOUNDS) {
  if (bytes > bounds.maxBytes) {
    return `این فایل ${fileSizeText(bytes)} است و برای عکس کالا بیش از اندازه بزرگ است (حداکثر ${fileSizeText(bounds.maxBytes)}). ${SMALLER}`;
  }
  if (header.kind === 'heic') {
    return `این عکس HEIC است (قالب عکس‌های آیفون) و مرورگر نمی‌تواند آن را باز کند. ${TO_JPEG_OR_PNG}`;
  }
  if (header.kind === 'unknown') {
    return `این فایل عکسی نیست که مرورگر بشناسد (JPEG، PNG، GIF، WebP، BMP یا AVIF). ${TO_JPEG_OR_PNG}`;
  }
  if (!(header.width > 0 && header.height > 0)) {
    return `اندازه این عکس از فایل خوانده نشد؛ فایل ناقص یا خراب است. ${TO_JPEG_OR_PNG}`;
  }
  if (Math.max(header.width, header.height) > bounds.maxSide || header.width * header.height > bounds.maxPixels) {
    return `این عکس ${sizeText(header)} است و بزرگ‌تر از آن است که مرورگر بتواند باز کند (حداکثر ${fmt(bounds.maxPixels / 1e6)} میلیون پیکسل و ${fmt(bounds.maxSide)} پیکسل در هر ضلع). ${SMALLER}`;
  }
  return null;
}

// The size a picture is decoded at: its larger side at most `max`, at least
// one pixel each way.
export function decodeSize(width, height, max) {
  const larger = Math.max(width, height);
  if (larger <= max) return { width, height };
  return {
    width: Math.max(1, Math.round(width * max / larger)),
    height: Math.max(1, Math.round(height * max / larger)),
  };
}

// Said when the browser could not decode a picture the bounds let through.
export const UNDECODABLE_PICTURE = `مرورگر نتوانست این عکس را باز کند؛ فایل ممکن است خراب باشد یا قالبی داشته باشد که این مرورگر نمی‌شناسد. ${TO_JPEG_OR_PNG}`;

const BASE64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const BASE64_VALUE = new Int16Array(128).fill(-1);
for (let i = 0; i < BASE64.length; i++) BASE64_VALUE[BASE64.charCodeAt(i)] = i;

// The first bytes (at most `count`) of a base64 text, read from `start`.
function base64Head(text, start, count) {
  const out = new Uint8Array(count);
  let n = 0;
  let bits = 0;
  let value = 0;
  for (let i = start; i < text.length && n < count; i++) {
    const code = text.charCodeAt(i);
    const v = code < 128 ? BASE64_VALUE[code] : -1;
    if (v < 0) {
      if (code === 61) break; // '='
      continue;
    }
    value = ((value << 6) | v) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[n++] = (value >> bits) & 0xFF;
    }
  }
  return out.subarray(0, n);
}

// The first bytes a picture's size needs: a picture this page made tells it
// in its first few hundred bytes; a camera's JPEG may need more.
const DATA_URL_HEADS = [256, 4096, 256 * 1024];

// Whether a picture carried as a data URL is past the pixel bounds, read
// from its first bytes only (a base64 picture that does not say its size is
// left to the decoder, which reports it).
export function dataUrlPastBounds(dataUrl, bounds = PICTURE_BOUNDS) {
  const comma = dataUrl.indexOf(',', 0);
  if (comma < 7 || comma > 100 || dataUrl.slice(comma - 7, comma).toLowerCase() !== ';base64') return false;
  for (const count of DATA_URL_HEADS) {
    const header = pictureHeader(base64Head(dataUrl, comma + 1, count));
    if (header.width > 0 && header.height > 0) {
      return Math.max(header.width, header.height) > bounds.maxSide || header.width * header.height > bounds.maxPixels;
    }
    if (header.kind !== 'jpeg') return false;
  }
  return false;
}
