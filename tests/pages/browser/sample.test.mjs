// The sample application in Debian's chromium, headless, driven by playwright-core (the driver the
// upload tests install under tests/serve/browser).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';

import { pageSets, root, startSite, walkSamplePages } from './scenario.mjs';

const chromiumPath = process.env.ZEMRA_CHROMIUM || process.env.ZEMRA_TEST_CHROMIUM || 'chromium';

function loadPlaywright() {
  const require = createRequire(path.join(root, 'tests/serve/browser/package.json'));
  try {
    return require('playwright-core');
  } catch (e) {
    throw new Error(`playwright-core is missing: run "npm ci --prefix tests/serve/browser" (${e.message})`);
  }
}

for (const set of pageSets) {
  test(`the ${set.language} sample pages export, import, draw, upload and mail in chromium`, { timeout: 240000 }, async () => {
    const { chromium } = loadPlaywright();
    const site = await startSite();
    let browser;
    try {
      browser = await chromium.launchPersistentContext(site.folders.profile, {
        executablePath: chromiumPath, headless: true, timeout: 60000,
        args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
          '--no-first-run'],
      });
      const page = browser.pages()[0] ?? await browser.newPage();
      const driver = {
        goto: (url) => page.goto(url, { timeout: 30000 }),
        reload: () => page.reload(),
        text: (sel) => page.innerText(sel),
        attr: (sel, name) => page.getAttribute(sel, name),
        count: (sel) => page.locator(sel).count(),
        html: () => page.content(),
        fill: (sel, value) => page.fill(sel, value),
        setFiles: (sel, file) => page.setInputFiles(sel, file),
        async submit(status = 200) {
          const [response] = await Promise.all([
            page.waitForResponse((r) => r.request().method() === 'POST', { timeout: 120000 }),
            page.click('form:last-of-type button[type=submit]'),
          ]);
          assert.equal(response.status(), status, await response.text());
          await page.waitForLoadState('load');
        },
        async click(sel) {
          await Promise.all([page.waitForNavigation({ timeout: 60000 }), page.click(sel)]);
        },
        shoot: (sel, file) => page.locator(sel).screenshot({ path: file }),
      };
      await walkSamplePages(driver, site, 'chromium', set);
    } finally {
      if (browser) await browser.close().catch(() => {});
      const code = await site.stop();
      assert.equal(code, 0, site.log());
    }
  });
}
