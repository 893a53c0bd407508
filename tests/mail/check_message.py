"""Reads one delivered mail with six independent mail readers and checks what each of them finds
against what was sent. usage: check_message.py MESSAGE EXPECTED.json

The readers: Python's email package (policy default, which also must report no defect), node's
mailparser, mu, munpack, ripmime and mblaze's mshow. EXPECTED holds subject, from_name,
from_address, to, message_id, body (the text of the first text part) and, for a mail with a file,
attachment: {name, path}. Each reader that reads headers must give the subject and the sender's
name; each must give the text, and the file under its name with the bytes of the file at path.
Prints each difference, with the reader's name; exits 0 only when there is none.
"""
import base64
import email.policy
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from email.parser import BytesParser

HERE = os.path.dirname(os.path.abspath(__file__))
# Readers that save a file under a name they make safe for their file system themselves: what they
# save the file as must be its name where the name holds only characters that any file system keeps.
PORTABLE_NAME = re.compile(r"[A-Za-z0-9._-]+")


class Reading:
    """What one reader found: None where the reader does not read that piece."""

    def __init__(self):
        self.subject = None
        self.from_name = None
        self.text = None
        self.files = []  # (name, bytes) of each attachment


def lines(text):
    # A text part carries its lines with CR LF; the server may store LF. Trailing empty lines are
    # the layout's, not the text's.
    return text.replace("\r\n", "\n").replace("\r", "\n").rstrip("\n")


def run(args, cwd=None, env=None):
    done = subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if done.returncode != 0:
        raise RuntimeError("%s exited %d: %s" % (args[0], done.returncode, done.stderr.decode("utf-8", "replace")))
    return done.stdout.decode("utf-8", "replace")


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def read_python(message_path, want, problems):
    with open(message_path, "rb") as f:
        msg = BytesParser(policy=email.policy.default).parse(f)
    # The strict checks that only this reader makes: defects, and the headers a server relies on.
    for part in msg.walk():
        for defect in part.defects:
            problems.append("defect in %s: %r" % (part.get_content_type(), defect))
        for name, value in part.items():
            for defect in getattr(value, "defects", ()):
                problems.append("defect in header %s: %r" % (name, defect))
    sender = msg["from"].addresses
    if len(sender) != 1 or sender[0].addr_spec != want["from_address"]:
        problems.append("From: %r is not one mailbox of %r" % (str(msg["from"]), want["from_address"]))
    recipient = msg["to"].addresses
    if len(recipient) != 1 or recipient[0].addr_spec != want["to"] or recipient[0].display_name:
        problems.append("To: %r is not the bare mailbox %r" % (str(msg["to"]), want["to"]))
    if str(msg["message-id"]) != want["message_id"] or len(msg.get_all("message-id", [])) != 1:
        problems.append("Message-ID: %r, expected one %r" % (msg.get_all("message-id"), want["message_id"]))
    date = msg["date"].datetime if msg["date"] is not None else None
    if date is None or date.tzinfo is None or abs(date.timestamp() - time.time()) > 3600:
        problems.append("Date: %r is not now with an offset" % (msg["date"],))
    if msg["status"] is not None:
        problems.append("a Status header")

    got = Reading()
    got.subject = str(msg["subject"])
    got.from_name = sender[0].display_name if sender else None
    parts = list(msg.iter_parts()) if msg.is_multipart() else [msg]
    if want.get("attachment") is not None and msg.get_content_type() != "multipart/mixed":
        problems.append("content type %s, expected multipart/mixed" % msg.get_content_type())
    for part in parts:
        if part.get_filename() is None and got.text is None:
            if part.get_content_type() != "text/plain":
                problems.append("text part type %s" % part.get_content_type())
            got.text = part.get_content()
        else:
            got.files.append((part.get_filename(), part.get_payload(decode=True)))
    return got


def read_mailparser(message_path, want, problems, work):
    found = json.loads(run(["node", os.path.join(HERE, "read_mailparser.js"), message_path]))
    got = Reading()
    got.subject = found["subject"]
    got.from_name = found["from_name"]
    if found["senders"] != 1:
        problems.append("%d senders" % found["senders"])
    got.text = found["text"]
    got.files = [(a["name"], base64.b64decode(a["bytes"])) for a in found["attachments"]]
    return got


def read_mu(message_path, want, problems, work):
    # mu keeps a cache of its own; it goes in the work folder, not in the home folder.
    mu = ["mu"]
    home = os.path.join(work, "muhome")
    os.makedirs(home, exist_ok=True)
    got = Reading()
    view = run(mu + ["view", "--muhome=" + home, message_path])
    for line in view.split("\n"):
        if line.startswith("Subject: ") and got.subject is None:
            got.subject = line[len("Subject: "):]
        elif line.startswith("From: ") and got.from_name is None:
            got.from_name = re.sub(r"\s*<[^<>]*>$", "", line[len("From: "):])
        elif line == "":
            break
    listing = run(mu + ["extract", "--muhome=" + home, message_path])
    for match in re.finditer(r"^\s*(\d+) (.*) (\S+/\S+) \[(\w+)\]", listing, re.M):
        index, name, kind = match.group(1), match.group(2), match.group(3)
        target = os.path.join(work, "mu-part-" + index)
        os.makedirs(target)
        run(mu + ["extract", "--muhome=" + home, "--parts=" + index, "--overwrite", "--target-dir=" + target,
                  message_path])
        saved = os.listdir(target)
        if len(saved) != 1:
            problems.append("part %s saved as %r" % (index, saved))
            continue
        content = read_file(os.path.join(target, saved[0]))
        if name == "<none>" and kind == "text/plain" and got.text is None:
            got.text = content.decode("utf-8", "replace")
        elif name != "<none>" or kind != "multipart/mixed":
            got.files.append((name, content))
    return got


def read_munpack(message_path, want, problems, work):
    target = os.path.join(work, "munpack")
    os.makedirs(target)
    got = Reading()
    listing = run(["munpack", "-t", "-q", "-C", target, message_path])
    for line in listing.split("\n"):
        match = re.match(r"^(.*) \((\S+)\)$", line)
        if not match:
            continue
        name = match.group(1)
        content = read_file(os.path.join(target, name))
        # munpack calls a part without a name partN.
        if re.fullmatch(r"part\d+", name) and got.text is None:
            got.text = content.decode("utf-8", "replace")
        else:
            got.files.append((name, content))
    # munpack reads MIME parts only: a plain mail gives it nothing to unpack.
    return got


def read_ripmime(message_path, want, problems, work):
    target = os.path.join(work, "ripmime")
    os.makedirs(target)
    got = Reading()
    # The message's own parts only: by default ripmime also takes apart any mail found inside them.
    listing = run(["ripmime", "-i", message_path, "-d", target, "--no-paranoid", "-v", "--recursion-max", "2"])
    texts = []
    for line in listing.split("\n"):
        if not line.startswith("Decoding filename="):
            continue
        name = line[len("Decoding filename="):]
        content = read_file(os.path.join(target, name))
        # ripmime calls a part without a name textfileN; the preamble of a multipart mail is one.
        if re.fullmatch(r"textfile\d+", name):
            texts.append(content.decode("utf-8", "replace"))
        else:
            got.files.append((name, content))
    expected = lines(want["body"])
    got.text = next((t for t in texts if lines(t) == expected), texts[-1] if texts else None)
    return got


def read_mshow(message_path, want, problems, work):
    got = Reading()
    got.subject = run(["mhdr", "-d", "-h", "subject", message_path]).rstrip("\n")
    sender = run(["maddr", "-h", "from", message_path]).rstrip("\n")
    name = re.sub(r"\s*<[^<>]*>$", "", sender)
    if name.startswith('"') and name.endswith('"') and len(name) >= 2:
        name = re.sub(r"\\(.)", r"\1", name[1:-1])
    got.from_name = name
    listing = run(["mshow", "-t", message_path])
    for match in re.finditer(r"^\s*(\d+): (\S+) size=\d+(?: name=\"(.*)\")?$", listing, re.M):
        index, kind, name = match.group(1), match.group(2), match.group(3)
        if kind.startswith("multipart/"):
            continue
        content = subprocess.run(["mshow", "-O", message_path, index], stdout=subprocess.PIPE, timeout=60).stdout
        if name is None and kind == "text/plain" and got.text is None:
            got.text = content.decode("utf-8", "replace")
        else:
            got.files.append((name, content))
    return got


READERS = [
    ("mailparser", read_mailparser, False),
    ("mu", read_mu, False),
    ("munpack", read_munpack, True),
    ("ripmime", read_ripmime, True),
    ("mshow", read_mshow, False),
]


def compare(reader, got, want, sent, saves_files, problems):
    def problem(text):
        problems.append("%s: %s" % (reader, text))

    if got.subject is not None and got.subject != want["subject"]:
        problem("subject %r, expected %r" % (got.subject, want["subject"]))
    if got.from_name is not None and got.from_name != want["from_name"]:
        problem("sender name %r, expected %r" % (got.from_name, want["from_name"]))
    if got.text is None:
        if reader != "munpack" or want.get("attachment") is not None:
            problem("no text")
    elif lines(got.text) != lines(want["body"]):
        problem("text %r, expected %r" % (got.text, want["body"]))
    expected = [] if sent is None else [(want["attachment"]["name"], sent)]
    if len(got.files) != len(expected):
        problem("%d files %r, expected %d" % (len(got.files), [n for n, _ in got.files], len(expected)))
        return
    for (name, content), (want_name, want_content) in zip(got.files, expected):
        if hashlib.sha256(content).hexdigest() != hashlib.sha256(want_content).hexdigest():
            problem("file %r: %d bytes %r..., expected %d bytes %r..." %
                    (name, len(content), content[:40], len(want_content), want_content[:40]))
        if name != want_name and (not saves_files or PORTABLE_NAME.fullmatch(want_name)):
            problem("file name %r, expected %r" % (name, want_name))


def main(message_path, expected_path):
    with open(expected_path, encoding="utf-8") as f:
        want = json.load(f)
    sent = read_file(want["attachment"]["path"]) if want.get("attachment") is not None else None
    problems = []
    work = tempfile.mkdtemp(prefix="zemra-readers-")
    try:
        strict = []
        compare("python", read_python(message_path, want, strict), want, sent, False, problems)
        problems.extend("python: " + p for p in strict)
        for reader, read, saves_files in READERS:
            folder = os.path.join(work, reader)
            os.makedirs(folder)
            own = []
            try:
                got = read(message_path, want, own, folder)
            except (OSError, RuntimeError, ValueError, subprocess.TimeoutExpired) as error:
                own.append("could not read the mail: %s" % error)
                got = None
            problems.extend("%s: %s" % (reader, p) for p in own)
            if got is not None:
                compare(reader, got, want, sent, saves_files, problems)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
