"""The server's memory from /proc/PID/status, sampled while a benchmark's clients run."""
import re
import threading
import time


def status_kib(pid):
    """VmRSS, RssAnon, RssFile and VmHWM of the process in KiB, or None once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            text = f.read()
    except OSError:
        return None
    return {k: int(v) for k, v in re.findall(r"^(VmRSS|RssAnon|RssFile|VmHWM):\s+(\d+) kB", text, re.M)}


class Sampler(threading.Thread):
    """Keeps the peak of each figure, sampled every 5 ms until `stop` is set."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak, self.stop = pid, {}, False

    def run(self):
        while not self.stop:
            s = status_kib(self.pid)
            if s:
                for k, v in s.items():
                    self.peak[k] = max(self.peak.get(k, 0), v)
            time.sleep(0.005)
