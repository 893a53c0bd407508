#!/usr/bin/env python3
"""Latency of a normal request to `zemra serve` while clients hold connections open.

The server runs with its default limits. Before the timed requests, 64 uploads send their headers
and a first megabyte of body and go quiet, and 200 more send their headers only; the figures are
taken once every one of the 64 pages has made its spool file. Each round is one GET /upload on a
new connection, timed from connect to the end of the answer; the same rounds run first with no
such clients (the baseline). A third server starts with 1024 descriptors and 1100 clients that
send the first line of their request and nothing more; the same rounds run beside them.
Figures: median, 90th percentile and maximum in milliseconds.

Usage: serve_busy.py ZEMRA UPLOAD_LIB [--rounds N] [--smoke]
--smoke: 8 slow bodies, 20 missing bodies, 110 tricklers, 5 rounds (a check that the benchmark
still runs).
"""
import os
import resource
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
HEAD = ("POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
        "Content-Length: %d\r\n\r\n" % (20 * MIB)).encode()
PART = b"--XyZ\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"a.bin\"\r\n\r\n"


def normal_request_ms(port):
    started = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        s.sendall(b"GET /upload HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        answer = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    ms = (time.monotonic() - started) * 1000
    if not answer.startswith(b"HTTP/1.1 200 "):
        raise RuntimeError("the normal request was answered " + answer[:40].decode(errors="replace"))
    return ms


def start_server(zemra, env, uploads, descriptors=None):
    def lower():
        if descriptors:
            resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
    server = subprocess.Popen([zemra, "serve", "--listen", "127.0.0.1:0", "--upload-dir", uploads], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, preexec_fn=lower)
    return server, int(server.stdout.readline().strip().rsplit(":", 1)[-1])


def stop(server, held):
    for s in held:
        s.close()
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=60)


def figures(values):
    ordered = sorted(values)
    p90 = ordered[min(len(ordered) - 1, int(len(ordered) * 0.9))]
    return f"median_ms={statistics.median(ordered):.1f} p90_ms={p90:.1f} max_ms={ordered[-1]:.1f}"


def main():
    zemra, lib = sys.argv[1], sys.argv[2]
    smoke = "--smoke" in sys.argv[3:]
    slow_count, missing_count, rounds = (8, 20, 5) if smoke else (64, 200, 50)
    if "--rounds" in sys.argv:
        rounds = int(sys.argv[sys.argv.index("--rounds") + 1])
    with tempfile.TemporaryDirectory(prefix="zemra-serve-busy-") as work:
        spool, uploads = os.path.join(work, "spool"), os.path.join(work, "uploads")
        os.mkdir(spool)
        os.mkdir(uploads)
        env = dict(os.environ, ZEMRA_REGISTRY=os.path.join(work, "registry.reg"), ZEMRA_SPOOL_DIR=spool)
        subprocess.run([zemra, "register", lib], env=env, check=True, stdout=subprocess.DEVNULL)
        server, port = start_server(zemra, env, uploads)
        held = []
        try:
            baseline = [normal_request_ms(port) for _ in range(rounds)]
            for _ in range(slow_count):
                s = socket.create_connection(("127.0.0.1", port))
                s.sendall(HEAD + PART + b"a" * (MIB - len(PART)))
                held.append(s)
            for _ in range(missing_count):
                s = socket.create_connection(("127.0.0.1", port))
                s.sendall(HEAD)
                held.append(s)
            deadline = time.monotonic() + 30
            while len(os.listdir(spool)) < slow_count and time.monotonic() < deadline:
                time.sleep(0.02)
            if len(os.listdir(spool)) < slow_count:
                raise RuntimeError(f"only {len(os.listdir(spool))} of the {slow_count} slow bodies reached their page")
            busy = [normal_request_ms(port) for _ in range(rounds)]
        finally:
            stop(server, held)
        print(f"idle rounds={rounds} {figures(baseline)}")
        print(f"busy slow_bodies={slow_count} missing_bodies={missing_count} rounds={rounds} {figures(busy)}")

        # The client side needs a descriptor for each trickler.
        tricklers = 110 if smoke else 1100
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if soft < tricklers + 64:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, tricklers + 256), hard))
        server, port = start_server(zemra, env, uploads, descriptors=1024)
        held = []
        try:
            for _ in range(tricklers):
                s = socket.create_connection(("127.0.0.1", port))
                s.sendall(b"GET /upload HTTP/1.1\r\n")
                held.append(s)
            time.sleep(0.5)
            trickling = [normal_request_ms(port) for _ in range(rounds)]
        finally:
            stop(server, held)
        print(f"tricklers={tricklers} descriptors=1024 rounds={rounds} {figures(trickling)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
