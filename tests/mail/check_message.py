"""Reads one delivered mail with Python's email parser (policy default) and checks it against what
was sent. usage: check_message.py MESSAGE EXPECTED.json

EXPECTED holds subject, from_name, from_address, to, message_id, body (the text of the first text
part) and, for a mail with a file, attachment: {name, path, text}. Prints each difference and every
defect the parser reports; exits 0 only when there is none.
"""
import email.policy
import email.utils
import json
import sys
import time
from email.parser import BytesParser


def lines(text):
    # A text part carries its lines with CR LF; the server may store LF. Trailing empty lines are
    # the layout's, not the text's.
    return text.replace("\r\n", "\n").replace("\r", "\n").rstrip("\n")


def main(message_path, expected_path):
    with open(expected_path, encoding="utf-8") as f:
        want = json.load(f)
    with open(message_path, "rb") as f:
        msg = BytesParser(policy=email.policy.default).parse(f)
    problems = []

    def check(what, got, expected):
        if got != expected:
            problems.append("%s: got %r, expected %r" % (what, got, expected))

    for part in msg.walk():
        for defect in part.defects:
            problems.append("defect in %s: %r" % (part.get_content_type(), defect))
        for name, value in part.items():
            for defect in getattr(value, "defects", ()):
                problems.append("defect in header %s: %r" % (name, defect))
    check("Subject", str(msg["subject"]), want["subject"])
    sender = msg["from"].addresses
    check("From mailboxes", len(sender), 1)
    if sender:
        check("From name", sender[0].display_name, want["from_name"])
        check("From address", sender[0].addr_spec, want["from_address"])
    check("To", str(msg["to"]), want["to"])
    check("Message-ID", str(msg["message-id"]), want["message_id"])
    check("one Message-ID", len(msg.get_all("message-id", [])), 1)
    date = msg["date"].datetime if msg["date"] is not None else None
    if date is None or date.tzinfo is None or abs(date.timestamp() - time.time()) > 3600:
        problems.append("Date: %r is not now with an offset" % (msg["date"],))
    check("Status header", msg["status"], None)

    attachment = want.get("attachment")
    text_part = msg if attachment is None else None
    if attachment is not None:
        check("content type", msg.get_content_type(), "multipart/mixed")
        parts = list(msg.iter_parts()) if msg.is_multipart() else []
        check("part count", len(parts), 2)
        if len(parts) == 2:
            text_part, file_part = parts
            check("file name", file_part.get_filename(), attachment["name"])
            with open(attachment["path"], "rb") as f:
                sent = f.read()
            if attachment["text"]:
                check("file part type", file_part.get_content_type(), "text/plain")
                check("file text", lines(file_part.get_content()), lines(sent.decode("utf-8")))
            else:
                check("file part type", file_part.get_content_type(), "application/octet-stream")
                check("file bytes", file_part.get_content(), sent)
    if text_part is not None:
        check("text part type", text_part.get_content_type(), "text/plain")
        check("text", lines(text_part.get_content()), lines(want["body"]))

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
