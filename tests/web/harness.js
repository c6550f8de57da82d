// Shared fixture for the page tests: the real host binary serving the built
// page on a loopback port of its own, and Debian's Chromium driven by
// playwright-core. Every test gets a fresh browser context, so storage
// (IndexedDB, localStorage) starts empty.
'use strict';

const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const { before, after } = require('node:test');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '..', '..');
const HOST_BINARY = process.env.TOVRELIN_HOST || path.join(ROOT, 'build', 'tovrelin-host');

const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Starts the host on a port of the system's choosing; resolves with its
// process and its root URL (the first line it prints).
function startHost() {
  return new Promise((resolve, reject) => {
    const proc = spawn(HOST_BINARY, [], {
      env: { ...process.env, TOVRELIN_PORT: '0', TOVRELIN_NO_BROWSER: '1' },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    proc.on('error', reject);
    proc.on('exit', (code) => reject(new Error(`host exited early with ${code}`)));
    readline.createInterface({ input: proc.stdout }).once('line', (url) => resolve({ proc, url }));
  });
}

// The page exposes its state to tests through one object, window.__tovrelin
// (its module namespaces and JSZip; see host/web/README.md), and
// only when window.__tovrelinTestHook is set before it runs. For the tests'
// own page scripts the names below stand for the page's state as globals:
// reading one reads the page's current binding, and assigning the product
// list replaces it through the store. Anything else cannot be assigned: a
// page function is not replaced from outside.
const PAGE_NAMES = {
  products: ['store', 'products', 'setProducts'],
  filtered: ['store', 'filtered'],
  appSettings: ['settings', 'appSettings'],
  DEFAULT_SETTINGS: ['settings', 'DEFAULT_SETTINGS'],
  SETTINGS_KEY: ['settings', 'SETTINGS_KEY'],
  saveSettingsLocal: ['settings', 'saveSettingsLocal'],
  unitFactor: ['settings', 'unitFactor'],
  currencyLabel: ['settings', 'currencyLabel'],
  nextId: ['store', 'nextId'],
  readAll: ['storage', 'readAll'],
  saveAll: ['storage', 'saveAll'],
  saveOne: ['storage', 'saveOne'],
  deleteOne: ['storage', 'deleteOne'],
  categories: ['storage', 'categories'],
  CATEGORY_KEY: ['storage', 'CATEGORY_KEY'],
  AD_TEXT_KEY: ['storage', 'AD_TEXT_KEY'],
  apply: ['list', 'apply'],
  cancelDescriptionSave: ['list', 'cancelDescriptionSave'],
  cancelAllDescriptionSaves: ['list', 'cancelAllDescriptionSaves'],
  releasePicture: ['listPictures', 'releasePicture'],
  groupLabel: ['product', 'groupLabel'],
  fmt: ['format', 'fmt'],
  JSZip: ['JSZip'],
};

function exposePageNames(names) {
  window.__tovrelinTestHook = true;
  for (const [name, [module, key, setter]] of Object.entries(names)) {
    Object.defineProperty(window, name, {
      configurable: true,
      get() {
        const hook = window.__tovrelin;
        if (!hook) return undefined;
        return key === undefined ? hook[module] : hook[module][key];
      },
      set(value) {
        if (!setter) throw new Error(name + ' belongs to the page and cannot be replaced');
        window.__tovrelin[module][setter](value);
      },
    });
  }
}

// The less used actions sit in the toolbar's menus (<details class="menu">).
// A button found by its role and name on a page is clicked as a person
// clicks it: the closed menu holding a button of that name is opened first.
function openingMenus(page) {
  const getByRole = page.getByRole.bind(page);
  page.getByRole = (role, options = {}) => {
    const locator = getByRole(role, options);
    if (role !== 'button' || typeof options.name !== 'string') return locator;
    const click = locator.click.bind(locator);
    locator.click = async (...args) => {
      await page.evaluate(({ name, exact }) => {
        const norm = (t) => t.replace(/\s+/g, ' ').trim();
        for (const menu of document.querySelectorAll('details.menu:not([open])')) {
          const holds = [...menu.querySelectorAll('.menu-items button')]
            .some((b) => (exact ? norm(b.textContent) === name : norm(b.textContent).includes(name)));
          if (holds) menu.querySelector('summary').click();
        }
      }, { name: options.name, exact: !!options.exact });
      return click(...args);
    };
    return locator;
  };
}

// Makes the pages of `context` expose their state to the tests.
async function hookContext(context) {
  await context.addInitScript(exposePageNames, PAGE_NAMES);
  context.on('page', openingMenus);
  return context;
}

// A fresh browser context whose pages expose their state to the tests.
async function newTestContext(browser, options = {}) {
  return hookContext(await browser.newContext(options));
}

async function launchBrowser() {
  return chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: CHROMIUM_ARGS });
}

// Registers before/after hooks for a test file and returns an object whose
// fields are filled once the hooks have run:
//   url      the host's root URL ("http://127.0.0.1:PORT/")
//   appUrl   the page's address (url + "app")
//   browser  the shared Chromium
//   open()   a new fresh context and a page loaded at the page's address,
//            with the page's start-up finished; resolves with { context, page }
function usePage() {
  const env = {};
  let host;
  before(async () => {
    host = await startHost();
    env.url = host.url;
    env.appUrl = host.url + 'app';
    env.browser = await launchBrowser();
  });
  after(async () => {
    if (env.browser) await env.browser.close();
    if (host) {
      host.proc.removeAllListeners('exit');
      host.proc.kill();
    }
  });
  env.open = async (options = {}) => {
    const context = await newTestContext(env.browser, { acceptDownloads: true, ...options });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e));
    page.errors = errors;
    if (process.env.PAGE_CONSOLE) page.on('console', (m) => console.error('[page]', m.type(), m.text()));
    await page.goto(env.appUrl);
    await page.waitForFunction(() => window.__tovrelinReady === true);
    return { context, page };
  };
  return env;
}

module.exports = { ROOT, HOST_BINARY, CHROMIUM_ARGS, startHost, launchBrowser, newTestContext, hookContext, usePage };
