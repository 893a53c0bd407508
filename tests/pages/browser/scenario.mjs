// The sample application end to end, for any browser: the site (components registered, SQLite
// databases, a local SMTP server, `zemra serve --pages pages`) and the walk through its pages. A
// driver gives the few browser steps the walk needs, so chromium and firefox run the same walk.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const zemra = process.env.ZEMRA_TEST_HOST;
const libDir = process.env.ZEMRA_TEST_LIB_DIR;
export const root = process.env.ZEMRA_TEST_SOURCE_DIR;
export const outDir = process.env.ZEMRA_TEST_OUT || os.tmpdir();
const python = process.env.ZEMRA_TEST_PYTHON || '/usr/bin/python3';

export function withTimeout(promise, ms, what) {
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

async function stopChild(child, signal) {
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

// The site in a folder of its own; stop() ends both servers, removes the folder and returns the
// server's exit status.
export async function startSite() {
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
  let server;
  try {
    server = await startChild(zemra, ['serve', '--listen', '127.0.0.1:0', '--pages', path.join(root, 'pages'),
                                      '--upload-dir', folders.uploads], { ...env, ZEMRA_SMTP_PORT: sink.match[1] },
                              /^listening on (http:\/\/127\.0\.0\.1:\d+)\n/, 'zemra serve');
  } catch (e) {
    await stopChild(sink.child);
    throw e;
  }
  return {
    url: server.match[1],
    folders,
    log: server.log,
    async stop() {
      const code = await stopChild(server.child, 'SIGTERM');
      await stopChild(sink.child);
      fs.rmSync(dir, { recursive: true, force: true });
      return code;
    },
  };
}

// The sample pages come twice: in JScript at the site's root and in VBScript under /vb.
export const pageSets = [{ language: 'JScript', prefix: '' }, { language: 'VBScript', prefix: '/vb' }];

// The walk through one page set: export, import, the chart of the imported project, upload, mail. `d` is the driver:
// goto, reload, text, attr, count, html, fill, setFiles, submit (posts the page's last form, checks
// 200), click (follows a link or button to a new page), shoot (screenshot of one element).
export async function walkSamplePages(d, site, browserName, { language, prefix }) {
  const { url, folders } = site;
  await d.goto(`${url}${prefix}/`);
  assert.match(await d.text('body'), /You have opened 1\s+page/);
  await d.reload();
  assert.match(await d.text('body'), /You have opened 2\s+pages/);  // the session holds

  await d.click(`nav a[href="${prefix}/export.asp"]`);
  assert.equal(await d.attr('input[name=SourcePWD]', 'type'), 'password');
  await d.fill('input[name=SourceDSN]', 'pg_product');
  await d.fill('input[name=DestinationDSN]', 'pg_exchange');
  await d.fill('input[name=SourcePWD]', 'not-shown');
  await d.fill('input[name=ProjectID]', '1');
  await d.submit();
  assert.equal(await d.text('#code'), '0', await d.text('body'));
  assert.match(await d.text('body'), /pg_exchange: an exchange database/);
  assert.ok(!(await d.html()).includes('not-shown'), 'a password came back into the page');

  await d.click(`nav a[href="${prefix}/import.asp"]`);
  await d.fill('input[name=MSDSN]', 'pg_exchange');
  await d.fill('input[name=WQDSN]', 'pg_roundtrip');
  await d.fill('input[name=MSPROJID]', '1');
  await d.submit();
  assert.equal(await d.text('#code'), '0', await d.text('body'));
  assert.match(await d.text('#newproject'), /^\d+$/);
  for (const list of ['#dupres', '#dupcal', '#nullcal', '#nullres']) assert.equal(await d.text(list), 'none');

  await d.click('#chart');
  assert.match(await d.text('#summary'), /^7 tasks, 4 links\.$/);
  assert.equal(await d.count('svg.gantt rect.bar'), 4);
  assert.equal(await d.count('svg.gantt path.summary'), 3);
  assert.equal(await d.count('svg.gantt path.link'), 4);
  assert.ok(await d.count('svg.gantt rect.done') >= 2);
  await d.shoot('svg.gantt', path.join(outDir, `pages-gantt-${browserName}-${language}.png`));

  const files = {
    file1: { name: 'messdaten.bin', bytes: crypto.randomBytes(3 * 1024 * 1024 + 17) },
    file2: { name: 'crlf-first.txt', bytes: Buffer.from('\r\n--not a boundary\r\nend\r\n') },
  };
  for (const f of Object.values(files)) fs.writeFileSync(path.join(folders.files, f.name), f.bytes);
  await d.goto(`${url}${prefix}/upload.asp`);
  await d.fill('input[name=title]', 'Grüße – 日本語');
  for (const [field, f] of Object.entries(files)) await d.setFiles(`input[name=${field}]`, path.join(folders.files, f.name));
  await d.submit();
  const shown = await d.text('body');
  assert.match(shown, /The form held 5 items\./, shown);
  assert.ok(shown.includes('Grüße – 日本語'), shown);
  for (const f of Object.values(files)) {
    assert.ok(shown.includes(`saved as ${f.name}`), shown);
    assert.ok(fs.readFileSync(path.join(folders.uploads, f.name)).equals(f.bytes), `${f.name} differs`);
  }

  await d.goto(`${url}${prefix}/mail.asp`);
  await d.fill('input[name=GateWay]', '127.0.0.1');
  await d.fill('input[name=RecipientAddress]', 'ann@example.test');
  await d.fill('input[name=FromAddress]', 'zemra@example.test');
  await d.fill('input[name=Subject]', 'Project exported');
  await d.fill('textarea[name=MailText]', 'The project reached the exchange database.');
  await d.fill('input[name=Attachment]', 'crlf-first.txt');
  await d.submit();
  assert.match(await d.text('#status'), /^MailStatus 1:/, await d.text('body'));
  const mail = fs.readFileSync(path.join(folders.mailbox, 'message-1.eml'), 'latin1');
  assert.ok(mail.includes('Project exported') && mail.includes('The project reached the exchange database.'), mail);
  // The file goes in base64 and comes back byte for byte.
  const filePart = mail.split('filename="crlf-first.txt"\r\n\r\n')[1];
  assert.ok(filePart, mail);
  const encoded = filePart.slice(0, filePart.indexOf('\r\n--')).replace(/\r\n/g, '');
  assert.ok(Buffer.from(encoded, 'base64').equals(files.file2.bytes), mail);
  assert.equal(fs.readFileSync(path.join(folders.mailbox, 'message-1.envelope'), 'utf8'),
               'zemra@example.test\nann@example.test\n');

  // An attachment outside the upload folder is refused by the page.
  await d.fill('input[name=Attachment]', '../registry.reg');
  await d.submit();
  assert.match(await d.text('body'), /must be the name of an uploaded file/);
  assert.equal(fs.readdirSync(folders.mailbox).filter((n) => n.endsWith('.eml')).length, 1);
}
