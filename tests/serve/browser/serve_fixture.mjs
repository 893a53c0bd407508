// What the browser tests of file names share: a registered FileUpload and `zemra serve` on a free
// port with folders of its own, the files a test lets the browser choose, and a bounded stop.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function withTimeout(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// Makes the folders, writes `files` ({ field: { name, bytes } }) into files/, registers the component
// and starts the server. Returns { url, folders, stop() }; stop() resolves to the server's exit code.
export async function startUploadServer(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zemra-names-'));
  const folders = Object.fromEntries(['spool', 'uploads', 'files', 'profile'].map((name) => {
    const p = path.join(dir, name);
    fs.mkdirSync(p);
    return [name, p];
  }));
  for (const f of Object.values(files)) fs.writeFileSync(path.join(folders.files, f.name), f.bytes);
  const env = { ...process.env, ZEMRA_REGISTRY: path.join(dir, 'registry.reg'), ZEMRA_SPOOL_DIR: folders.spool };
  execFileSync(process.env.ZEMRA_TEST_HOST, ['register', process.env.ZEMRA_TEST_UPLOAD_LIB],
    { env, stdio: 'pipe', timeout: 30000 });

  const child = spawn(process.env.ZEMRA_TEST_HOST,
    ['serve', '--listen', '127.0.0.1:0', '--upload-dir', folders.uploads], { env, stdio: ['ignore', 'pipe', 'pipe'] });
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

  const stop = async () => {
    if (child.exitCode === null) {
      const exited = new Promise((resolve) => child.on('exit', () => resolve()));
      child.kill('SIGTERM');
      try {
        await withTimeout(exited, 20000, 'stopping zemra serve');
      } catch (e) {
        child.kill('SIGKILL');
        throw e;
      }
    }
    fs.rmSync(dir, { recursive: true, force: true });
    return child.exitCode;
  };
  return { url, folders, stop, log: () => log };
}
