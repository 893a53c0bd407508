// The sample application in Debian's firefox-esr, headless, over WebDriver BiDi with puppeteer-core
// (npm ci --prefix tests/pages/browser installs it).
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { pageSets, startSite, walkSamplePages } from './scenario.mjs';

const firefoxPath = process.env.ZEMRA_FIREFOX || process.env.ZEMRA_TEST_FIREFOX || 'firefox-esr';

async function loadPuppeteer() {
  try {
    return (await import('puppeteer-core')).default;
  } catch (e) {
    throw new Error(`puppeteer-core is missing: run "npm ci --prefix tests/pages/browser" (${e.message})`);
  }
}

for (const set of pageSets) {
  test(`the ${set.language} sample pages export, import, draw, upload and mail in firefox`, { timeout: 240000 }, async () => {
    const puppeteer = await loadPuppeteer();
    const site = await startSite();
    let browser;
    try {
      browser = await puppeteer.launch({
        browser: 'firefox', executablePath: firefoxPath, headless: true, protocolTimeout: 120000, timeout: 60000,
        userDataDir: site.folders.profile, extraPrefsFirefox: { 'browser.shell.checkDefaultBrowser': false },
      });
      const page = (await browser.pages())[0] ?? await browser.newPage();
      const driver = {
        goto: (url) => page.goto(url, { waitUntil: 'load', timeout: 30000 }),
        reload: () => page.reload({ waitUntil: 'load' }),
        text: (sel) => page.$eval(sel, (e) => e.innerText.trim()),
        attr: (sel, name) => page.$eval(sel, (e, n) => e.getAttribute(n), name),
        count: async (sel) => (await page.$$(sel)).length,
        html: () => page.content(),
        fill: (sel, value) => page.locator(sel).fill(value),
        setFiles: async (sel, file) => (await page.$(sel)).uploadFile(file),
        async submit(status = 200) {
          const [response] = await Promise.all([
            page.waitForNavigation({ waitUntil: 'load', timeout: 120000 }),
            page.click('form:last-of-type button[type=submit]'),
          ]);
          if (response) assert.equal(response.status(), status, await response.text());
        },
        async click(sel) {
          await Promise.all([page.waitForNavigation({ waitUntil: 'load', timeout: 60000 }), page.click(sel)]);
        },
        shoot: async (sel, file) => (await page.$(sel)).screenshot({ path: file }),
      };
      await walkSamplePages(driver, site, 'firefox', set);
    } finally {
      if (browser) await browser.close().catch(() => {});
      const code = await site.stop();
      assert.equal(code, 0, site.log());
    }
  });
}
