import test from 'node:test';
import assert from 'node:assert/strict';
import { imagesAskText, imagesFileText, imagesPreviewedText, IMAGES_ASK_ABOVE, IMAGES_PREVIEWED } from '../../host/web/scripts/core/images/image-texts.js';

const MB = 1024 * 1024;

test('the question before many images says how many, how large, how long, and what else can be made', () => {
  assert.equal(IMAGES_ASK_ABOVE, 200);
  assert.equal(imagesAskText({ count: 5455, bytes: 867.3 * MB, seconds: 480, ticked: false }),
    'این کار ۵٬۴۵۵ تصویر می‌سازد، در یک فایل zip حدود ۸۶۷٫۳ مگابایت؛ ساخت آن‌ها حدود ۸ دقیقه طول می‌کشد. همه ساخته شود؟ می‌توانید فقط یک دسته‌بندی را بسازید یا کالاهای مورد نظر را در فهرست تیک بزنید و این پنجره را دوباره باز کنید.');
  // Ticked already: no advice to tick; a short making says no time.
  assert.equal(imagesAskText({ count: 250, bytes: 40 * MB, seconds: 30, ticked: true }),
    'این کار ۲۵۰ تصویر می‌سازد، در یک فایل zip حدود ۴۰ مگابایت. همه ساخته شود؟ می‌توانید فقط یک دسته‌بندی را بسازید.');
});

test('the file line names a zip or one PNG; the previews line shows only past the previewed ones', () => {
  const cases = [
    [imagesFileText({ count: 1, bytes: 300 * 1024 }), 'فایل PNG حدود ۳۰۰ کیلوبایت.'],
    [imagesFileText({ count: 3, bytes: 2.5 * MB }), 'فایل zip حدود ۲٫۵ مگابایت.'],
    [imagesPreviewedText(IMAGES_PREVIEWED), ''],
    [imagesPreviewedText(IMAGES_PREVIEWED + 1), 'پیش‌نمایش ۲۴ تصویر نخست؛ همه ۲۵ تصویر در فایل zip است.'],
  ];
  for (const [text, expected] of cases) assert.equal(text, expected);
});
