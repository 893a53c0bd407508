#!/usr/bin/env python3
"""Time of `zemra serve` taking uploads, against the same bytes moved by cat.

For one large upload and for many at once, each round times curl posting the files to /upload
(the page host spools each body, the component scans it and saves the file) and, in the same round,
the baseline: cat writing the same bytes into the spool folder, reading them back and writing them
into the upload folder, one cat pipeline per client, all at once. Rounds alternate the two; the
figures are medians with their range, and the ratio baseline/upload is taken within each round.

Usage: serve_throughput.py ZEMRA UPLOAD_LIB [--rounds N] [--smoke]
--smoke: 16 MiB and 4 x 1 MiB, one round (a check that the benchmark still runs).
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20


def write_random(path, size):
    with open(path, "wb") as f:
        left = size
        block = os.urandom(8 * MIB)
        while left > 0:
            f.write(block[: min(left, len(block))])
            left -= len(block)


def empty(folder):
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))


def upload_seconds(zemra, env, source, size, clients, uploads):
    server = subprocess.Popen([zemra, "serve", "--listen", "127.0.0.1:0", "--upload-dir", uploads,
                               "--max-body", "2147483647"], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    url = server.stdout.readline().strip().split()[-1] + "/upload"
    time.sleep(0.2)
    started = time.monotonic()
    curls = [subprocess.Popen(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-F",
                               f"file1=@{source};filename=copy{i}.bin", url], stdout=subprocess.PIPE, text=True)
             for i in range(clients)]
    codes = [c.communicate()[0] for c in curls]
    seconds = time.monotonic() - started
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=60)
    saved = [os.path.getsize(os.path.join(uploads, f"copy{i}.bin")) for i in range(clients)]
    if codes != ["200"] * clients or saved != [size] * clients:
        raise RuntimeError(f"uploads answered {codes}, saved {saved}")
    empty(uploads)
    return seconds


def cat_seconds(source, clients, spool, uploads):
    started = time.monotonic()
    jobs = [subprocess.Popen(["sh", "-c", f'cat "$0" > "$1" && cat "$1" > /dev/null && cat "$1" > "$2"',
                              source, os.path.join(spool, f"body{i}"), os.path.join(uploads, f"copy{i}.bin")])
            for i in range(clients)]
    if any(j.wait() != 0 for j in jobs):
        raise RuntimeError("the cat baseline failed")
    seconds = time.monotonic() - started
    empty(spool)
    empty(uploads)
    return seconds


def figure(values):
    return f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f})"


def main():
    zemra, lib = sys.argv[1], sys.argv[2]
    smoke = "--smoke" in sys.argv[3:]
    rounds = 1 if smoke else 3
    if "--rounds" in sys.argv:
        rounds = int(sys.argv[sys.argv.index("--rounds") + 1])
    cases = [("one", 16 * MIB, 1), ("many", 1 * MIB, 4)] if smoke else [("one", 1024 * MIB, 1), ("many", 64 * MIB, 16)]
    with tempfile.TemporaryDirectory(prefix="zemra-serve-speed-") as work:
        spool, uploads = os.path.join(work, "spool"), os.path.join(work, "uploads")
        os.mkdir(spool)
        os.mkdir(uploads)
        env = dict(os.environ, ZEMRA_REGISTRY=os.path.join(work, "registry.reg"), ZEMRA_SPOOL_DIR=spool)
        subprocess.run([zemra, "register", lib], env=env, check=True, stdout=subprocess.DEVNULL)
        for name, size, clients in cases:
            source = os.path.join(work, "source.bin")
            write_random(source, size)
            up, cat, ratio = [], [], []
            for _ in range(rounds):
                u = upload_seconds(zemra, env, source, size, clients, uploads)
                c = cat_seconds(source, clients, spool, uploads)
                up.append(u)
                cat.append(c)
                ratio.append(c / u)
            if os.listdir(spool):
                raise RuntimeError("a spool file was left behind")
            os.unlink(source)
            print(f"{name} clients={clients} body_mib={size * clients // MIB} upload_s={figure(up)} "
                  f"cat_s={figure(cat)} cat/upload={figure(ratio)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
