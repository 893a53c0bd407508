// The upload page in a real browser: Debian's chromium, headless, driven by playwright-core, fills
// the form with non-ASCII text, a 20 MiB binary file, a file that opens with CR LF and an empty file,
// submits it, and the files saved by `zemra serve` are byte-identical to the ones chosen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const zemra = process.env.ZEMRA_TEST_HOST;
const uploadLib = process.env.ZEMRA_TEST_UPLOAD_LIB;
// ZEMRA_CHROMIUM names the browser; else the one the build found, else chromium on PATH.
const chromiumPath = process.env.ZEMRA_CHROMIUM || process.env.ZEMRA_TEST_CHROMIUM || 'chromium';
const outDir = process.env.ZEMRA_TEST_OUT || os.tmpdir();

async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch (e) {
    throw new Error(`playwright-core is missing: run "npm ci --prefix tests/serve/browser" (${e.message})`);
  }
}

function withTimeout(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// Starts `zemra serve` on a free port; resolves to { process, url } once it prints its address.
async function startServer(env, uploadDir) {
  const child = spawn(zemra, ['serve', '--listen', '127.0.0.1:0', '--upload-dir', uploadDir], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const url = await withTimeout(new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^listening on (http:\/\/127\.0\.0\.1:\d+)\n/);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`zemra serve ended (${code}): ${log}`)));
  }), 20000, 'starting zemra serve');
  child.stdout.resume();
  return { child, url, log: () => log };
}

async function stopServer(server) {
  if (server.child.exitCode !== null) return server.child.exitCode;
  const exited = new Promise((resolve) => server.child.on('exit', (code) => resolve(code)));
  server.child.kill('SIGTERM');
  try {
    return await withTimeout(exited, 20000, 'stopping zemra serve');
  } catch (e) {
    server.child.kill('SIGKILL');
    throw e;
  }
}

test('the upload form in chromium saves every file byte for byte', { timeout: 200000 }, async () => {
  const { chromium } = await loadPlaywright();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zemra-browser-'));
  const folders = Object.fromEntries(['spool', 'uploads', 'files', 'profile'].map((name) => {
    const p = path.join(dir, name);
    fs.mkdirSync(p);
    return [name, p];
  }));
  const env = { ...process.env, ZEMRA_REGISTRY: path.join(dir, 'registry.reg'), ZEMRA_SPOOL_DIR: folders.spool };
  execFileSync(zemra, ['register', uploadLib], { env, stdio: 'pipe', timeout: 30000 });

  const files = {
    file1: { name: 'messdaten-20MiB.bin', bytes: crypto.randomBytes(20 * 1024 * 1024) },
    file2: { name: 'blank-lines-first.txt', bytes: Buffer.from('\r\n\r\nthe text after two blank lines\r\n') },
    file3: { name: 'empty.txt', bytes: Buffer.alloc(0) },
  };
  for (const f of Object.values(files)) fs.writeFileSync(path.join(folders.files, f.name), f.bytes);
  const title = 'Grüße aus Köln – 日本語のテキスト';
  const notes = '<b>fett</b> & "ünïcödé"';

  const server = await startServer(env, folders.uploads);
  let browser;
  try {
    browser = await chromium.launchPersistentContext(folders.profile, {
      executablePath: chromiumPath,
      headless: true,
      timeout: 60000,
      args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--no-first-run'],
    });
    const page = browser.pages()[0] ?? await browser.newPage();
    await page.goto(`${server.url}/upload`, { timeout: 30000 });
    await page.fill('input[name=title]', title);
    await page.fill('input[name=notes]', notes);
    for (const [field, f] of Object.entries(files))
      await page.setInputFiles(`input[name=${field}]`, path.join(folders.files, f.name));
    const [response] = await Promise.all([
      page.waitForResponse((r) => r.url().endsWith('/upload') && r.request().method() === 'POST', { timeout: 120000 }),
      page.click('button[type=submit]'),
    ]);
    assert.equal(response.status(), 200, await response.text());
    await page.waitForSelector('text=Upload received', { timeout: 30000 });

    for (const f of Object.values(files)) {
      const saved = fs.readFileSync(path.join(folders.uploads, f.name));
      assert.ok(saved.equals(f.bytes), `${f.name} differs from the file chosen (${saved.length} of ${f.bytes.length} bytes)`);
    }
    assert.deepEqual(fs.readdirSync(folders.spool), []);

    const shown = await page.innerText('body');
    assert.match(shown, /The form held 5 items\./);
    assert.ok(shown.includes(title), shown);
    assert.ok(shown.includes(notes), shown);  // shown as text, so it was escaped
    for (const f of Object.values(files)) {
      assert.ok(shown.includes(`saved as ${f.name}`), `${f.name} not listed as saved:\n${shown}`);
      assert.ok(shown.includes(`${f.bytes.length} bytes`), shown);
    }
    assert.equal(await page.locator('b').count(), 0);
    await page.screenshot({ path: path.join(outDir, 'serve-upload-result.png'), fullPage: true });
  } finally {
    if (browser) await browser.close().catch(() => {});
    const code = await stopServer(server);
    fs.rmSync(dir, { recursive: true, force: true });
    assert.equal(code, 0, server.log());
  }
});
