#!/usr/bin/env python3
"""Peak memory of `zemra serve` while it takes uploads: one large upload, then many at once.

Each scenario runs a fresh server (VmHWM is the process's own high-water mark), samples its
/proc/PID/status every few milliseconds while curl clients upload, checks that every file was saved
whole, and prints one line per figure: scenario, body MiB, seconds, and the peaks of VmRSS (all
resident pages), RssAnon (heap and stacks) and RssFile (mapped file pages, the spool file's among
them, which belong to the page cache and are given back after the scan), plus VmHWM.

Scenarios: "one" large file, "many" files at once, and "field", one large text field.
Usage: serve_memory.py ZEMRA UPLOAD_LIB [--smoke]
--smoke uploads 32 MiB and 4 x 2 MiB, and fails when the single upload's heap grew by half its size.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from memory_sampler import Sampler, status_kib

MIB = 1 << 20


def write_random(path, size):
    with open(path, "wb") as f:
        left = size
        block = os.urandom(8 * MIB)
        while left > 0:
            f.write(block[: min(left, len(block))])
            left -= len(block)


def scenario(zemra, env, work, name, source, size, clients, smoke_limit_mib=None, field=False):
    uploads = os.path.join(work, name + "-uploads")
    os.mkdir(uploads)
    server = subprocess.Popen([zemra, "serve", "--listen", "127.0.0.1:0", "--upload-dir", uploads,
                               "--max-body", "2147483647"], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    url = line.strip().split()[-1] + "/upload"
    time.sleep(0.2)
    before = status_kib(server.pid)
    sampler = Sampler(server.pid)
    sampler.start()
    started = time.monotonic()
    form = [f"title=<{source}"] if field else [f"file1=@{source};filename=copy{i}.bin" for i in range(clients)]
    curls = [subprocess.Popen(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-F", f, url],
                              stdout=subprocess.PIPE, text=True) for f in form]
    codes = [c.communicate()[0] for c in curls]
    seconds = time.monotonic() - started
    time.sleep(0.05)
    sampler.stop = True
    sampler.join()
    after = status_kib(server.pid)
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=60)
    saved = [os.path.getsize(os.path.join(uploads, f"copy{i}.bin")) for i in range(clients)
             if os.path.exists(os.path.join(uploads, f"copy{i}.bin"))]
    ok = codes == ["200"] * clients and saved == ([] if field else [size] * clients)
    if not ok:
        print(f"error {name}: answers {codes}, saved sizes {saved}", file=sys.stderr)
    for f in os.listdir(uploads):
        os.unlink(os.path.join(uploads, f))
    peak = sampler.peak
    mib = lambda kib: f"{kib / 1024:.1f}"
    print(f"{name} clients={clients} body_mib={size * clients / MIB:.0f} seconds={seconds:.2f} "
          f"rss_before_mib={mib(before['VmRSS'])} peak_rss_mib={mib(peak.get('VmRSS', 0))} "
          f"peak_anon_mib={mib(peak.get('RssAnon', 0))} peak_file_mib={mib(peak.get('RssFile', 0))} "
          f"vmhwm_mib={mib(after['VmHWM'] if after else 0)}")
    if smoke_limit_mib is not None and (peak.get("RssAnon", 0) - before["RssAnon"]) / 1024 > smoke_limit_mib:
        print(f"error {name}: the heap grew by more than {smoke_limit_mib} MiB", file=sys.stderr)
        ok = False
    return ok


def main():
    zemra, lib = sys.argv[1], sys.argv[2]
    smoke = "--smoke" in sys.argv[3:]
    big, small, clients = (32 * MIB, 2 * MIB, 4) if smoke else (1024 * MIB, 64 * MIB, 16)
    with tempfile.TemporaryDirectory(prefix="zemra-serve-bench-") as work:
        env = dict(os.environ, ZEMRA_REGISTRY=os.path.join(work, "registry.reg"),
                   ZEMRA_SPOOL_DIR=os.path.join(work, "spool"))
        os.mkdir(env["ZEMRA_SPOOL_DIR"])
        subprocess.run([zemra, "register", lib], env=env, check=True, stdout=subprocess.DEVNULL)
        write_random(os.path.join(work, "big.bin"), big)
        write_random(os.path.join(work, "small.bin"), small)
        ok = scenario(zemra, env, work, "one", os.path.join(work, "big.bin"), big, 1,
                      big / MIB / 2 if smoke else None)
        os.unlink(os.path.join(work, "big.bin"))
        ok = scenario(zemra, env, work, "many", os.path.join(work, "small.bin"), small, clients) and ok
        # One text field as large as a file: the page shows its start only.
        text = os.path.join(work, "field.txt")
        with open(text, "wb") as f:
            f.write(b"a" * (small if smoke else 100 * MIB))
        ok = scenario(zemra, env, work, "field", text, os.path.getsize(text), 1, field=True) and ok
        ok = ok and not os.listdir(env["ZEMRA_SPOOL_DIR"])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
