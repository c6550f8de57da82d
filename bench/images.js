#!/usr/bin/env node
// Price-list images benchmark: 200 products, from the press of
// "تصویر لیست قیمت" until every image is made (the download button on),
// in the page just opened (the font loaded at the press):
//   - post size, no pictures;
//   - post size, a small picture per product (each product has one);
//   - story size, no pictures.
// Beside each time: how many images, the main thread's longest task and
// its tasks over 50 ms (Long Tasks API) and main-thread CPU over the span.
// Prints the load average at the start and medians; never fails on time.
//   node bench/images.js [runs]      (5 at the least)
'use strict';

const os = require('node:os');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');

const RUNS = Math.max(5, Number(process.argv[2]) || 5);
const COUNT = 200;

function makeProducts(count) {
  return Array.from({ length: count }, (_, n) => {
    const i = n + 1;
    return {
      id: i, imageName: '', imageData: '', sku: `IMG-${i}`,
      name: 'کالای نمونه مدل ' + (i * 7919 % 100000) + (i % 9 ? '' : ' با نامی بلند که در یک سطر تصویر جا نمی‌شود و کوتاه می‌شود'),
      description: '', category: ['موبایل', 'لوازم جانبی', 'صوتی', 'شارژر'][i % 4], price: (i * 7919 % 1000) * 10000 + 50000,
      discountPrice: i % 4 ? 0 : (i * 7919 % 1000) * 9000 + 40000, status: i % 11 ? 'موجود' : 'ناموجود', stock: 1,
      url: '', purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0,
    };
  });
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// The products stored, each with a picture of its own drawn in the page
// (a 400 × 400 JPEG) when `pictures`.
async function seed(page, host, products, pictures) {
  await page.goto(host.url + 'app');
  await page.waitForFunction(() => window.__tovrelinReady === true);
  await page.evaluate(async ({ list, withPictures }) => {
    localStorage.setItem('tovrelin_settings_v1', JSON.stringify({
      storeName: 'فروشگاه نمونه', listNumber: 3, phone: '021-5555 1234', instagram: '@sample.shop', currency: 'toman',
    }));
    if (withPictures) {
      const canvas = document.createElement('canvas');
      canvas.width = 400;
      canvas.height = 400;
      const ctx = canvas.getContext('2d');
      for (const p of list) {
        ctx.fillStyle = `hsl(${(p.id * 47) % 360} 60% 55%)`;
        ctx.fillRect(0, 0, 400, 400);
        ctx.fillStyle = '#fff';
        ctx.beginPath();
        ctx.arc(200, 200, 80 + (p.id % 100), 0, 7);
        ctx.fill();
        p.imageData = canvas.toDataURL('image/jpeg', 0.85);
        p.imageName = `p${p.id}.jpg`;
      }
    }
    await window.__tovrelin.storage.saveAll(list);
  }, { list: products, withPictures: pictures });
}

async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true);
}

// The choices are set after the window opens: the images are made again
// for them, and the time runs from that change.
async function makeOnce(page, taskSeconds, { size, pictures }) {
  await reload(page);
  // Stored pictures get their output copies in idle time after a start;
  // the first run of each page meets them still missing, as a person may.
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask' });
  });
  const cpu0 = await taskSeconds();
  const result = await page.evaluate(({ size: id, pictures: withPictures }) => new Promise((resolve) => {
    const t0 = performance.now();
    document.getElementById('imageSize').value = id;
    document.getElementById('imagePictures').checked = withPictures;
    document.getElementById('openImages').click();
    const button = document.getElementById('imagesDownload');
    const look = () => {
      if (!button.disabled) {
        const wall = performance.now() - t0;
        setTimeout(() => {
          const tasks = window.__longTasks.filter((t) => t.start + t.duration >= t0 && t.start <= t0 + wall);
          resolve({
            wall,
            images: document.querySelectorAll('#imagesPreviews img').length,
            longest: tasks.reduce((m, t) => Math.max(m, t.duration), 0),
            over50: tasks.length,
            over200: tasks.filter((t) => t.duration > 200).length,
          });
        }, 100);
      } else requestAnimationFrame(look);
    };
    look();
  }), { size, pictures });
  result.cpu = ((await taskSeconds()) - cpu0) * 1000;
  await page.keyboard.press('Escape');
  return result;
}

async function main() {
  const [one, five, fifteen] = os.loadavg();
  console.log(`load average at start: ${one.toFixed(2)} ${five.toFixed(2)} ${fifteen.toFixed(2)} (${os.availableParallelism()} usable cores of ${os.cpus().length}); ${RUNS} runs each`);
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    const context = await newTestContext(browser, { viewport: { width: 1366, height: 900 } });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const cases = [
      ['post 1080 × 1350, no pictures', { size: 'post', pictures: false }, false],
      ['story 1080 × 1920, no pictures', { size: 'story', pictures: false }, false],
      ['post 1080 × 1350, a picture per product', { size: 'post', pictures: true }, true],
    ];
    let seeded = null;
    console.log(`${COUNT} products, from the window's opening until every image is made`);
    for (const [what, choices, pictures] of cases) {
      if (seeded !== pictures) {
        await seed(page, host, makeProducts(COUNT), pictures);
        seeded = pictures;
      }
      const runs = [];
      for (let run = 0; run < RUNS; run++) runs.push(await makeOnce(page, taskSeconds, choices));
      const walls = runs.map((r) => r.wall);
      console.log(`  ${what.padEnd(42)} ${median(walls).toFixed(0).padStart(6)} ms  (${runs[0].images} images; ` +
        `longest task ${median(runs.map((r) => r.longest)).toFixed(0)} ms, worst ${Math.max(...runs.map((r) => r.longest)).toFixed(0)} ms; ` +
        `tasks over 50 ms ${median(runs.map((r) => r.over50))}, over 200 ms in all runs ${runs.reduce((n, r) => n + r.over200, 0)}; ` +
        `main-thread CPU ${median(runs.map((r) => r.cpu)).toFixed(0)} ms)   runs: ${walls.map((w) => w.toFixed(0)).join(', ')}`);
    }
    await context.close();
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
