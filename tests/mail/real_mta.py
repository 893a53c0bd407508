"""A real mail server for the mail tests, started as a throwaway: Postfix or qpsmtpd on 127.0.0.1.

usage: real_mta.py postfix|qpsmtpd FOLDER

Everything the server keeps (configuration, queue, data, log, the delivered mail) lives under
FOLDER. Postfix delivers every recipient of example.org into the Maildir FOLDER/mail/inbox/ and
has no transport out of the machine; qpsmtpd (with strict HELO and header checks) queues each
message into the Maildir FOLDER/mail/inbox/ itself. Prints the port on the first line of stdout
once the server answers, then waits for stdin to close and stops the server.
"""
import os
import pwd
import grp
import shutil
import socket
import subprocess
import sys
import time

MAIL_DOMAIN = "example.org"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_greeting(port, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=2) as probe:
                if probe.recv(3) == b"220":
                    probe.sendall(b"QUIT\r\n")
                    return True
        except OSError:
            pass
        time.sleep(0.1)
    return False


def make_maildir(base, owner):
    for sub in ("tmp", "new", "cur"):
        os.makedirs(os.path.join(base, sub), exist_ok=True)
    uid, gid = owner
    for path in (os.path.dirname(base), base) + tuple(os.path.join(base, s) for s in ("tmp", "new", "cur")):
        os.chown(path, uid, gid)


POSTFIX_MASTER = """\
127.0.0.1:{port} inet n - n - - smtpd
pickup     unix  n - n 60 1 pickup
cleanup    unix  n - n - 0 cleanup
qmgr       unix  n - n 300 1 qmgr
rewrite    unix  - - n - - trivial-rewrite
bounce     unix  - - n - 0 bounce
defer      unix  - - n - 0 bounce
trace      unix  - - n - 0 bounce
verify     unix  - - n - 1 verify
flush      unix  n - n 1000? 0 flush
proxymap   unix  - - n - - proxymap
showq      unix  n - n - - showq
error      unix  - - n - - error
retry      unix  - - n - - error
discard    unix  - - n - - discard
virtual    unix  - n n - - virtual
anvil      unix  - - n - 1 anvil
scache     unix  - - n - 1 scache
postlog    unix-dgram n - n - 1 postlogd
"""


def start_postfix(folder, port):
    conf = os.path.join(folder, "conf")
    os.makedirs(conf, exist_ok=True)
    for sub in ("queue", "data"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    nobody = pwd.getpwnam("nobody")
    make_maildir(os.path.join(folder, "mail", "inbox"), (nobody.pw_uid, nobody.pw_gid))
    main = {
        "compatibility_level": "3.6",
        "queue_directory": os.path.join(folder, "queue"),
        "data_directory": os.path.join(folder, "data"),
        "meta_directory": "/etc/postfix",
        "maillog_file": os.path.join(folder, "maillog"),
        "maillog_file_prefixes": folder,
        "mail_owner": "postfix",
        "setgid_group": "postdrop",
        "myhostname": "mx.zemra.test",
        "mydomain": "zemra.test",
        "mydestination": "",
        "inet_interfaces": "127.0.0.1",
        "inet_protocols": "ipv4",
        "mynetworks": "127.0.0.0/8",
        "alias_maps": "",
        "alias_database": "",
        "virtual_mailbox_domains": MAIL_DOMAIN,
        "virtual_mailbox_base": os.path.join(folder, "mail"),
        "virtual_mailbox_maps": "static:inbox/",
        "virtual_uid_maps": "static:%d" % nobody.pw_uid,
        "virtual_gid_maps": "static:%d" % nobody.pw_gid,
        "virtual_minimum_uid": "1",
        # Nothing ever leaves the machine.
        "default_transport": "error:no mail leaves this test server",
        "relay_transport": "error:no mail leaves this test server",
        "relayhost": "",
        # Strict about what a client says.
        "smtpd_helo_required": "yes",
        "smtpd_helo_restrictions": "reject_invalid_helo_hostname, reject_non_fqdn_helo_hostname",
        "strict_rfc821_envelopes": "yes",
        "smtpd_reject_unlisted_sender": "no",
        "smtpd_recipient_restrictions": "permit_mynetworks, reject_unauth_destination",
        "smtpd_forbid_bare_newline": "yes",
        "smtpd_discard_ehlo_keywords": "",
        "message_size_limit": "52428800",
        "virtual_mailbox_limit": "0",
        "bounce_queue_lifetime": "1h",
        "smtputf8_enable": "no",
        "biff": "no",
        "import_environment": "TZ MAIL_CONFIG LANG",
        "delay_warning_time": "0",
        "maximal_queue_lifetime": "1h",
        "queue_run_delay": "1s",
        "minimal_backoff_time": "1s",
        "in_flow_delay": "0",
    }
    with open(os.path.join(conf, "main.cf"), "w") as out:
        for key, value in main.items():
            out.write("%s = %s\n" % (key, value))
    with open(os.path.join(conf, "master.cf"), "w") as out:
        out.write(POSTFIX_MASTER.format(port=port))
    env = dict(os.environ, MAIL_CONFIG=conf)
    subprocess.run(["postfix", "-c", conf, "set-permissions"], env=env, check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["postfix", "-c", conf, "start"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=sys.stderr)
    return lambda: subprocess.run(["postfix", "-c", conf, "stop"], env=env, check=False,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def start_qpsmtpd(folder, port):
    conf = os.path.join(folder, "conf")
    os.makedirs(conf, exist_ok=True)
    user = pwd.getpwnam("qpsmtpd")
    inbox = os.path.join(folder, "mail", "inbox")
    make_maildir(inbox, (user.pw_uid, user.pw_gid))
    spool = os.path.join(folder, "spool")
    os.makedirs(spool, mode=0o700, exist_ok=True)
    os.chown(spool, user.pw_uid, user.pw_gid)
    files = {
        "me": "mx.zemra.test",
        "rcpthosts": MAIL_DOMAIN,
        "spool_dir": spool,
        "loglevel": "4",
        "plugin_dirs": "/usr/share/qpsmtpd/plugins",
        "plugins": "\n".join([
            "hosts_allow",
            # A plain IP, "localhost" or a literal that is not the client's address is refused.
            "helo policy lenient reject 1",
            "count_unrecognized_commands 4",
            # Every message must carry From, Message-ID and a plausible Date, and no header twice.
            "headers reject 1 require From,Date,Message-ID future 2 past 15",
            "rcpt_ok",
            "queue/maildir " + inbox,
        ]),
    }
    for name, text in files.items():
        with open(os.path.join(conf, name), "w") as out:
            out.write(text + "\n")
    env = dict(os.environ, QPSMTPD_CONFIG=conf)
    log = open(os.path.join(folder, "qpsmtpd.log"), "wb")
    child = subprocess.Popen(["qpsmtpd-forkserver", "--listen-address", "127.0.0.1", "--port", str(port),
                              "--user", "qpsmtpd"], env=env, stdout=log, stderr=log, stdin=subprocess.DEVNULL)

    def stop():
        child.terminate()
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
        log.close()
    return stop


def main(kind, folder):
    start = {"postfix": start_postfix, "qpsmtpd": start_qpsmtpd}[kind]
    # The servers' own users must reach their queue, configuration and mailbox in the folder.
    os.chmod(folder, 0o755)
    if shutil.which("postfix" if kind == "postfix" else "qpsmtpd-forkserver") is None:
        print("0 %s is not installed" % kind, flush=True)
        return 1
    for _ in range(3):  # a port taken between the probe and the server's bind: take another
        port = free_port()
        try:
            stop = start(folder, port)
        except (OSError, subprocess.CalledProcessError) as error:
            print("0 %s did not start: %s" % (kind, error), flush=True)
            return 1
        if wait_for_greeting(port):
            break
        stop()
    else:
        print("0 %s did not come up" % kind, flush=True)
        return 1
    try:
        print(port, flush=True)
        sys.stdin.read()
    finally:
        stop()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], os.path.abspath(sys.argv[2])))
