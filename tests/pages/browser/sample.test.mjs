// The sample application under pages/ in a real browser: Debian's chromium, headless, driven by
// playwright-core, against `zemra serve --pages pages` with the four components registered and SQLite
// databases of the test's own. It exports the sample project, imports it back, draws the imported
// project as a Gantt chart (screenshot kept for a person to look at), uploads files that must be
// saved byte for byte, and sends a mail that must reach a local SMTP server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const zemra = process.env.ZEMRA_TEST_HOST;
const libDir = process.env.ZEMRA_TEST_LIB_DIR;
const root = process.env.ZEMRA_TEST_SOURCE_DIR;
const chromiumPath = process.env.ZEMRA_CHROMIUM || process.env.ZEMRA_TEST_CHROMIUM || 'chromium';
const outDir = process.env.ZEMRA_TEST_OUT || os.tmpdir();
const python = process.env.ZEMRA_TEST_PYTHON || '/usr/bin/python3';

// The browser driver is the one the upload tests install (tests/serve/browser).
function loadPlaywright() {
  const require = createRequire(path.join(root, 'tests/serve/browser/package.json'));
  try {
    return require('playwright-core');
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

// Starts a child and resolves to { child, match } once its stdout matches `pattern`.
async function startChild(command, args, env, pattern, what) {
  const child = spawn(command, args, { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const match = await withTimeout(new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(pattern);
      if (m) resolve(m);
    });
    child.on('exit', (code) => reject(new Error(`${what} ended (${code}): ${log}`)));
  }), 20000, `starting ${what}`);
  child.stdout.resume();
  return { child, match, log: () => log };
}

async function stop(child, signal) {
  if (child.exitCode !== null) return child.exitCode;
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  if (signal) child.kill(signal);
  else child.stdin.end();
  try {
    return await withTimeout(exited, 20000, 'stopping a child');
  } catch (e) {
    child.kill('SIGKILL');
    throw e;
  }
}

async function submit(page, urlEnd) {
  const [response] = await Promise.all([
    page.waitForResponse((r) => r.url().endsWith(urlEnd) && r.request().method() === 'POST', { timeout: 120000 }),
    page.click('form:last-of-type button[type=submit]'),
  ]);
  assert.equal(response.status(), 200, await response.text());
  await page.waitForLoadState('load');
}

test('the sample pages export, import, draw, upload and mail in chromium', { timeout: 240000 }, async () => {
  const { chromium } = loadPlaywright();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zemra-pages-'));
  const folders = Object.fromEntries(['uploads', 'files', 'profile', 'mailbox', 'spool'].map((name) => {
    const p = path.join(dir, name);
    fs.mkdirSync(p);
    return [name, p];
  }));
  const env = { ...process.env, ZEMRA_REGISTRY: path.join(dir, 'registry.reg'), ODBCINI: path.join(dir, 'odbc.ini'),
                ZEMRA_SPOOL_DIR: folders.spool };
  const run = (...args) => execFileSync(zemra, args, { env, stdio: 'pipe', timeout: 60000 });
  run('register', ...['ORLOExport', 'ORLOImport', 'ZEMRAFileUpload', 'ZEMRAMailComponent'].map((l) => path.join(libDir, `${l}.so`)));
  for (const [dsn, kind, sample] of [['pg_product', 'product', true], ['pg_exchange', 'exchange', false],
                                     ['pg_roundtrip', 'product', false]]) {
    run('dsn', 'add', dsn, '--sqlite', path.join(dir, `${dsn}.db`));
    run('init-db', '--kind', kind, ...(sample ? ['--sample'] : []), dsn);
  }

  const sink = await startChild(python, [path.join(root, 'tests/mail/smtp_sink.py'), folders.mailbox], env,
                                /^(\d+)\n/, 'the SMTP sink');
  const serveEnv = { ...env, ZEMRA_SMTP_PORT: sink.match[1] };
  const server = await startChild(zemra, ['serve', '--listen', '127.0.0.1:0', '--pages', path.join(root, 'pages'),
                                          '--upload-dir', folders.uploads], serveEnv,
                                  /^listening on (http:\/\/127\.0\.0\.1:\d+)\n/, 'zemra serve');
  const url = server.match[1];
  let browser;
  try {
    browser = await chromium.launchPersistentContext(folders.profile, {
      executablePath: chromiumPath, headless: true, timeout: 60000,
      args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--no-first-run'],
    });
    const page = browser.pages()[0] ?? await browser.newPage();
    await page.goto(`${url}/`, { timeout: 30000 });
    assert.match(await page.innerText('body'), /You have opened 1\s+page/);
    await page.reload();
    assert.match(await page.innerText('body'), /You have opened 2\s+pages/);  // the session holds

    // Export the sample project (number 1).
    await page.click('text=Export');
    assert.equal(await page.getAttribute('input[name=SourcePWD]', 'type'), 'password');
    await page.fill('input[name=SourceDSN]', 'pg_product');
    await page.fill('input[name=DestinationDSN]', 'pg_exchange');
    await page.fill('input[name=SourcePWD]', 'not-shown');
    await page.fill('input[name=ProjectID]', '1');
    await submit(page, '/export.asp');
    assert.equal(await page.innerText('#code'), '0', await page.innerText('body'));
    assert.match(await page.innerText('body'), /pg_exchange: an exchange database/);
    assert.ok(!(await page.content()).includes('not-shown'), 'a password came back into the page');

    // Import it back into a fresh product database.
    await page.click('nav >> text=Import');
    await page.fill('input[name=MSDSN]', 'pg_exchange');
    await page.fill('input[name=WQDSN]', 'pg_roundtrip');
    await page.fill('input[name=MSPROJID]', '1');
    await submit(page, '/import.asp');
    assert.equal(await page.innerText('#code'), '0', await page.innerText('body'));
    const newProject = await page.innerText('#newproject');
    assert.match(newProject, /^\d+$/);
    for (const list of ['#dupres', '#dupcal', '#nullcal', '#nullres']) assert.equal(await page.innerText(list), 'none');

    // Draw the imported project.
    await Promise.all([page.waitForURL(/\/chart$/), page.click('#chart')]);
    assert.match(await page.innerText('#summary'), /^7 tasks, 4 links\.$/);
    assert.equal(await page.locator('svg.gantt rect.bar').count(), 4);
    assert.equal(await page.locator('svg.gantt path.summary').count(), 3);
    assert.equal(await page.locator('svg.gantt path.link').count(), 4);
    assert.ok(await page.locator('svg.gantt rect.done').count() >= 2);
    await page.locator('svg.gantt').screenshot({ path: path.join(outDir, 'pages-gantt.png') });

    // Upload: files saved byte for byte into the upload folder.
    const files = {
      file1: { name: 'messdaten.bin', bytes: crypto.randomBytes(3 * 1024 * 1024 + 17) },
      file2: { name: 'crlf-first.txt', bytes: Buffer.from('\r\n--not a boundary\r\nend\r\n') },
    };
    for (const f of Object.values(files)) fs.writeFileSync(path.join(folders.files, f.name), f.bytes);
    await page.goto(`${url}/upload.asp`);
    await page.fill('input[name=title]', 'Grüße – 日本語');
    for (const [field, f] of Object.entries(files)) await page.setInputFiles(`input[name=${field}]`, path.join(folders.files, f.name));
    await submit(page, '/upload.asp');
    const shown = await page.innerText('body');
    assert.match(shown, /The form held 5 items\./, shown);
    assert.ok(shown.includes('Grüße – 日本語'), shown);
    for (const f of Object.values(files)) {
      assert.ok(shown.includes(`saved as ${f.name}`), shown);
      assert.ok(fs.readFileSync(path.join(folders.uploads, f.name)).equals(f.bytes), `${f.name} differs`);
    }

    // Mail, with the uploaded text file attached, to the local SMTP server.
    await page.goto(`${url}/mail.asp`);
    await page.fill('input[name=GateWay]', '127.0.0.1');
    await page.fill('input[name=RecipientAddress]', 'ann@example.test');
    await page.fill('input[name=FromAddress]', 'zemra@example.test');
    await page.fill('input[name=Subject]', 'Project exported');
    await page.fill('textarea[name=MailText]', 'The project reached the exchange database.');
    await page.fill('input[name=Attachment]', 'crlf-first.txt');
    await submit(page, '/mail.asp');
    assert.match(await page.innerText('#status'), /^MailStatus 1:/, await page.innerText('body'));
    const mail = fs.readFileSync(path.join(folders.mailbox, 'message-1.eml'), 'latin1');
    assert.ok(mail.includes('Project exported') && mail.includes('The project reached the exchange database.'), mail);
    assert.ok(mail.includes('--not a boundary'), mail);
    assert.equal(fs.readFileSync(path.join(folders.mailbox, 'message-1.envelope'), 'utf8'),
                 'zemra@example.test\nann@example.test\n');

    // An attachment outside the upload folder is refused by the page.
    await page.fill('input[name=Attachment]', '../registry.reg');
    await submit(page, '/mail.asp');
    assert.match(await page.innerText('body'), /must be the name of an uploaded file/);
    assert.equal(fs.readdirSync(folders.mailbox).filter((n) => n.endsWith('.eml')).length, 1);
  } finally {
    if (browser) await browser.close().catch(() => {});
    const code = await stop(server.child, 'SIGTERM');
    await stop(sink.child);
    fs.rmSync(dir, { recursive: true, force: true });
    assert.equal(code, 0, server.log());
  }
});
