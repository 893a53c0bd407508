#!/usr/bin/env python3
"""Resident memory of `zemra serve` while script pages read large forms through Request.Form.

Each scenario runs a fresh server over a one-page site (the page reads Request.Form and writes its
Count), samples /proc/PID/status every few milliseconds while curl clients post their forms at once,
checks every answer, and prints one line per scenario: clients, form MiB, seconds, the peaks of VmRSS
and RssAnon, and RssAnon's growth per byte posted.

Scenarios: "tiny", forms of only empty fields (a&a&a...: two bytes a field, the worst case for the
per-field cost) with --max-fields raised so that every field is read; "refused", the same forms at
the default field limit (answered 413 while they arrive); "one", forms of one field as large.
Usage: form_memory.py ZEMRA [--smoke]
--smoke posts 4 forms of 256 KiB and fails when a scenario's heap grew by more than 10 bytes a byte
posted (the bound that the README states for Request.Form is far below).
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from memory_sampler import Sampler, status_kib

MIB = 1 << 20


def scenario(zemra, env, work, name, body_file, size, clients, extra, expected):
    site = os.path.join(work, "site")
    server = subprocess.Popen([zemra, "serve", "--listen", "127.0.0.1:0", "--pages", site,
                               "--upload-dir", os.path.join(work, "uploads"), *extra], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    url = server.stdout.readline().strip().split()[-1] + "/form.asp"
    time.sleep(0.2)
    before = status_kib(server.pid)
    sampler = Sampler(server.pid)
    sampler.start()
    started = time.monotonic()
    curls = [subprocess.Popen(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Expect:",
                               "-H", "Content-Type: application/x-www-form-urlencoded",
                               "--data-binary", "@" + body_file, url], stdout=subprocess.PIPE, text=True)
             for _ in range(clients)]
    codes = [c.communicate()[0] for c in curls]
    seconds = time.monotonic() - started
    time.sleep(0.05)
    sampler.stop = True
    sampler.join()
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=60)
    ok = codes == [expected] * clients
    if not ok:
        print(f"error {name}: answers {codes}, expected {expected}", file=sys.stderr)
    peak = sampler.peak
    grown = (peak.get("RssAnon", 0) - before["RssAnon"]) * 1024
    per_byte = grown / (size * clients)
    mib = lambda kib: f"{kib / 1024:.1f}"
    print(f"{name} clients={clients} form_mib={size * clients / MIB:.1f} seconds={seconds:.2f} "
          f"rss_before_mib={mib(before['VmRSS'])} peak_rss_mib={mib(peak.get('VmRSS', 0))} "
          f"peak_anon_mib={mib(peak.get('RssAnon', 0))} anon_growth_per_byte={per_byte:.2f}")
    return ok, per_byte


def main():
    zemra = sys.argv[1]
    smoke = "--smoke" in sys.argv[2:]
    size, clients = (256 * 1024, 4) if smoke else (4 * MIB, 16)
    with tempfile.TemporaryDirectory(prefix="zemra-form-bench-") as work:
        os.mkdir(os.path.join(work, "site"))
        os.mkdir(os.path.join(work, "uploads"))
        with open(os.path.join(work, "site", "form.asp"), "w") as f:
            f.write("<%= Request.Form.Count %>")
        env = dict(os.environ, ZEMRA_REGISTRY=os.path.join(work, "registry.reg"))
        tiny = os.path.join(work, "tiny.txt")
        with open(tiny, "wb") as f:
            f.write(b"a&" * (size // 2))
        one = os.path.join(work, "one.txt")
        with open(one, "wb") as f:
            f.write(b"a=" + b"x" * (size - 2))
        results = [
            scenario(zemra, env, work, "tiny", tiny, size, clients, ["--max-fields", "10000000"], "200"),
            scenario(zemra, env, work, "refused", tiny, size, clients, [], "413"),
            scenario(zemra, env, work, "one", one, size, clients, [], "200"),
        ]
    ok = all(r[0] for r in results)
    if smoke and any(r[1] > 10 for r in results):
        print("error: the heap grew by more than 10 bytes a byte posted", file=sys.stderr)
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
