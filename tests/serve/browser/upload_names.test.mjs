// File names as browsers send them: headless chromium (playwright-core) and Firefox ESR (puppeteer-core
// over WebDriver BiDi) upload files whose names hold a semicolon, a double quote and non-ASCII letters
// through the upload page; each is saved under the name the browser sent, byte for byte.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { startUploadServer, withTimeout } from './serve_fixture.mjs';

const files = {
  file1: { name: 'Maße; Entwurf.bin', bytes: crypto.randomBytes(1024 * 1024) },
  file2: { name: 'say "hi"; Grüße 日本.txt', bytes: Buffer.from('line one\r\nline two; "quoted"\r\n') },
  file3: { name: 'a;b.txt', bytes: Buffer.from('--\r\n\r\n') },
};
const title = 'Titel; mit "Anführung" – 日本';

// Browsers send a double quote in a file name as %22 (the form encoding of HTML); everything else as typed.
const sentName = (name) => name.replaceAll('"', '%22');

async function checkSaved(server, shown) {
  for (const f of Object.values(files)) {
    const savedPath = path.join(server.folders.uploads, sentName(f.name));
    assert.ok(fs.existsSync(savedPath), `${sentName(f.name)} was not saved: ${fs.readdirSync(server.folders.uploads)}`);
    assert.ok(fs.readFileSync(savedPath).equals(f.bytes), `${f.name} differs from the file chosen`);
  }
  assert.equal(fs.readdirSync(server.folders.uploads).length, Object.keys(files).length);
  assert.deepEqual(fs.readdirSync(server.folders.spool), []);
  assert.match(shown, /The form held 5 items\./);
  assert.ok(shown.includes(title), shown);
}

test('chromium: file names with a semicolon, a quote and non-ASCII letters', { timeout: 150000 }, async () => {
  const { chromium } = await import('playwright-core');
  const server = await startUploadServer(files);
  let browser;
  try {
    browser = await chromium.launchPersistentContext(server.folders.profile, {
      executablePath: process.env.ZEMRA_CHROMIUM || process.env.ZEMRA_TEST_CHROMIUM || 'chromium',
      headless: true,
      timeout: 60000,
      args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
    });
    const page = browser.pages()[0] ?? await browser.newPage();
    await page.goto(`${server.url}/upload`, { timeout: 30000 });
    await page.fill('input[name=title]', title);
    for (const [field, f] of Object.entries(files))
      await page.setInputFiles(`input[name=${field}]`, path.join(server.folders.files, f.name));
    await Promise.all([page.waitForURL(/\/upload$/, { timeout: 60000, waitUntil: 'load' }),
      page.click('button[type=submit]')]);
    await page.waitForSelector('text=Upload received', { timeout: 30000 });
    await checkSaved(server, await page.innerText('body'));
  } finally {
    if (browser) await browser.close().catch(() => {});
    assert.equal(await server.stop(), 0, server.log());
  }
});

test('firefox: file names with a semicolon, a quote and non-ASCII letters', { timeout: 150000 }, async () => {
  const { default: puppeteer } = await import('puppeteer-core');
  const server = await startUploadServer(files);
  let browser;
  try {
    browser = await withTimeout(puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.ZEMRA_FIREFOX || process.env.ZEMRA_TEST_FIREFOX || 'firefox-esr',
      headless: true,
      userDataDir: server.folders.profile,
      timeout: 60000,
    }), 90000, 'starting firefox');
    const page = (await browser.pages())[0] ?? await browser.newPage();
    await page.goto(`${server.url}/upload`, { timeout: 30000 });
    await page.type('input[name=title]', title);
    for (const [field, f] of Object.entries(files)) {
      const input = await page.$(`input[name=${field}]`);
      await input.uploadFile(path.join(server.folders.files, f.name));
    }
    await Promise.all([page.waitForNavigation({ timeout: 60000 }), page.click('button[type=submit]')]);
    await checkSaved(server, await page.evaluate(() => document.body.innerText));
  } finally {
    if (browser) await browser.close().catch(() => {});
    assert.equal(await server.stop(), 0, server.log());
  }
});
