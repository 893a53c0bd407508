#!/usr/bin/env python3
"""Runs the conformance table through Wine's own VBScript engine and compares its output with the
expected outputs that this project's engine is tested against.

Each case runs in a fresh script control (its own global namespace) inside one cscript process:
cscript itself reports no errors, so the driver reads them from the control and prints them as
"error N" with VBScript's number, the way the table writes them.

  compare_wine.py CASES PRELUDE KNOWN      exit 0 when every case agrees or is a listed difference
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

# A Wine process that prints nothing for this long is stuck in the case it is running; one that
# prints more lines than this for one case runs away in it.
STALL_SECONDS = 45
MAX_CASE_LINES = 2000


def run_until_stalled(command, env):
    """Runs command and returns (stdout, stderr, stalled); a run that prints nothing for
    STALL_SECONDS is ended with its whole Wine session."""
    import select
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = bytearray(), bytearray()
    streams = {process.stdout.fileno(): out, process.stderr.fileno(): err}
    stalled = False
    while streams:
        ready, _, _ = select.select(list(streams), [], [], STALL_SECONDS)
        if not ready:
            stalled = True
            subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
            process.kill()
            break
        for fd in ready:
            chunk = os.read(fd, 65536)
            if chunk:
                streams[fd].extend(chunk)
            else:
                del streams[fd]
        # A case whose output never ends (a loop the engine does not leave) is stopped the same way.
        if out[out.rfind(b"=== "):].count(b"\n") > MAX_CASE_LINES:
            stalled = True
            subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
            process.kill()
            break
    process.wait()
    return bytes(out), bytes(err), stalled


def load_cases(path):
    cases, current, expected = [], None, False
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("=== "):
                current = {"name": line[4:], "code": [], "expected": []}
                cases.append(current)
                expected = False
            elif current is None:
                continue
            elif line == "---":
                expected = True
            else:
                (current["expected"] if expected else current["code"]).append(line)
    for c in cases:
        while c["expected"] and c["expected"][-1] == "":
            c["expected"].pop()
        c["code"] = "\r\n".join(c["code"]) + "\r\n"
    return cases


def load_known(path):
    known = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, reason = line.partition(" ")
            known[name] = reason.strip()
    return known


DRIVER = r"""
var cases = %(cases)s;
var start = %(start)d;
var prelude = %(prelude)s;
function number(n) {
  if ((n >>> 16) == 0x800A) return n & 0xFFFF;
  var u = n >>> 0;
  var map = {0x80020012: 11, 0x80020005: 13, 0x8002000A: 6, 0x8002000B: 9, 0x80020003: 438,
             0x80020006: 438, 0x8002000E: 450, 0x8002000F: 449, 0x8007000E: 7, 0x80070057: 5};
  return map[u] !== undefined ? map[u] : n;
}
for (var i = start; i < cases.length; i++) {
  WScript.Echo("=== " + cases[i].name);
  var sc = new ActiveXObject("MSScriptControl.ScriptControl");
  sc.Language = "VBScript";
  sc.AddObject("WScript", WScript);
  try {
    sc.AddCode("Sub Emit(s)\r\n  WScript.Echo s\r\nEnd Sub\r\n" + prelude);
    sc.AddCode(cases[i].code);
  } catch (e) {
    WScript.Echo("error " + number(sc.Error.Number));
  }
}
WScript.Echo("=== <end>");
"""


def run_wine(cases, prelude):
    """Returns each case's output lines under Wine; a case that crashes the engine gives ["crash"]
    and the run goes on in a new process from the case after it."""
    work = tempfile.mkdtemp(prefix="zemra-vbs-wine.")
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d")
    got = {}
    try:
        driver = os.path.join(work, "driver.js")
        # The prefix is made first, so that only the cases themselves run under the stall watch.
        subprocess.run(["wine", "wineboot", "-i"], env=env, capture_output=True, timeout=600)
        start = 0
        while start < len(cases):
            with open(driver, "w", encoding="utf-8") as f:
                f.write(DRIVER % {"cases": json.dumps([{"name": c["name"], "code": c["code"]} for c in cases]),
                                  "prelude": json.dumps(prelude.replace("\r\n", "\n").replace("\n", "\r\n")),
                                  "start": start})
            stdout, stderr, hung = run_until_stalled(
                ["wine", "cscript", "//nologo", "Z:" + driver.replace("/", "\\")], env)
            output = stdout.decode("utf-8", "replace").replace("\r\n", "\n")
            name, ended = None, False
            for line in output.split("\n"):
                if line == "=== <end>":
                    ended = True
                elif line.startswith("=== "):
                    name = line[4:]
                    got[name] = []
                elif line.startswith("Unhandled exception") or line.startswith("wine: Unhandled"):
                    break  # the engine crashed inside the case being run
                elif name is not None and line != "":
                    got[name].append(line)
            if ended:
                break
            if name is None:
                raise RuntimeError("Wine's script host ran nothing:\n" + stderr.decode("utf-8", "replace")[-2000:])
            got[name].append("hang" if hung else "crash")
            start = next(i for i, c in enumerate(cases) if c["name"] == name) + 1
        return got
    finally:
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


def main():
    cases_path, prelude_path, known_path = sys.argv[1:4]
    cases = load_cases(cases_path)
    with open(prelude_path, encoding="utf-8") as f:
        prelude = f.read()
    known = load_known(known_path)
    got = run_wine(cases, prelude)
    agree, listed, failed = 0, 0, []
    for c in cases:
        wine = got.get(c["name"], [])
        expected = [l for l in c["expected"] if l != ""]
        if wine == expected:
            agree += 1
            if c["name"] in known:
                print("now agrees with Wine: %s (listed as: %s)" % (c["name"], known[c["name"]]))
        elif c["name"] in known:
            listed += 1
        else:
            failed.append((c["name"], expected, wine))
    for name, expected, wine in failed:
        print("DIFFERS: %s\n  expected: %s\n  wine:     %s" % (name, expected, wine))
    print("%d cases agree with Wine's engine, %d differ where Wine's engine is known to be wrong, %d differ"
          % (agree, listed, len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
