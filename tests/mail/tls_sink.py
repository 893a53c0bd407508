"""An SMTP server with TLS and a login for the mail tests, on 127.0.0.1 at a free port.

usage: tls_sink.py MODE FOLDER

Makes a throwaway CA in FOLDER (FOLDER/ca.pem, the one file the client is to trust) and a server
certificate for localhost and 127.0.0.1 signed by it. MODE:
  starttls, tls           aiosmtpd offering STARTTLS (and requiring it), or TLS from the first
                          byte, with AUTH PLAIN and LOGIN for user "mailer" with password "s3cret pass"
  tls-login-only          as tls, offering AUTH LOGIN only
  refuse-auth             as tls, answering every login with 535
  untrusted, wrong-name   as tls, with a certificate from another CA, or one for other.example
  tls-flood, tls-trickle  TLS from the first byte, then a greeting that never ends, or that comes a
                          byte every 300 ms
Prints the port on the first line of stdout; stores each accepted message in FOLDER/message-N.eml
and logs every command but AUTH (with its arguments), each login as "AUTH " and its mechanism
alone, and every message's data in FOLDER/commands.log. Ends when its stdin closes.
"""
import asyncio
import os
import ssl
import subprocess
import sys
import threading
import warnings
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

USER, PASSWORD = b"mailer", b"s3cret pass"
# aiosmtpd warns on every login about an attribute it sets itself.
warnings.filterwarnings("ignore", message="Session.login_data")


def openssl(*args, folder):
    subprocess.run(["openssl"] + list(args), cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(name, folder):
    openssl("req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj", "/CN=zemra test " + name,
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
            folder=folder)


def make_server_cert(name, ca, names, folder):
    openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + names[0].split(":", 1)[1],
            folder=folder)
    with open(os.path.join(folder, name + ".ext"), "w") as out:
        out.write("subjectAltName=" + ",".join(names) + "\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
            "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext", folder=folder)


def server_context(mode, folder):
    make_ca("ca", folder)
    if mode == "untrusted":
        make_ca("other-ca", folder)
        make_server_cert("server", "other-ca", ["DNS:localhost", "IP:127.0.0.1"], folder)
    elif mode == "wrong-name":
        make_server_cert("server", "ca", ["DNS:other.example"], folder)
    else:
        make_server_cert("server", "ca", ["DNS:localhost", "IP:127.0.0.1", "IP:::1"], folder)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    return context


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.log = open(os.path.join(folder, "commands.log"), "ab", buffering=0)

    def note(self, text):
        self.log.write(text if isinstance(text, bytes) else text.encode("utf-8", "surrogateescape"))
        self.log.write(b"\n")

    async def handle_DATA(self, server, session, envelope):
        self.note(b"DATA CONTENT " + envelope.original_content)
        self.count += 1
        base = os.path.join(self.folder, "message-%d" % self.count)
        with open(base + ".eml.part", "wb") as out:
            out.write(envelope.original_content)
        os.replace(base + ".eml.part", base + ".eml")
        return "250 OK stored"


def logging_server(store):
    class LoggingSMTP(SMTP):
        pass

    for command in ("EHLO", "HELO", "MAIL", "RCPT", "DATA", "RSET", "QUIT", "STARTTLS", "NOOP"):
        def wrap(name):
            original = getattr(SMTP, "smtp_" + name)

            async def logged(self, arg):
                store.note("%s %s" % (name, arg))
                return await original(self, arg)
            return logged
        setattr(LoggingSMTP, "smtp_" + command, wrap(command))
    return LoggingSMTP


def authenticator(refuse, store):
    def check(server, session, envelope, mechanism, auth_data):
        store.note("AUTH " + mechanism)
        ok = (not refuse and isinstance(auth_data, LoginPassword) and auth_data.login == USER
              and auth_data.password == PASSWORD)
        return AuthResult(success=ok, handled=False)
    return check


def raw_tls_server(mode, context, port_ready):
    listener = __import__("socket").create_server(("127.0.0.1", 0))
    port_ready(listener.getsockname()[1])
    listener.settimeout(60)
    try:
        client, _ = listener.accept()
        client.settimeout(30)
        with context.wrap_socket(client, server_side=True) as tls:
            if mode == "tls-flood":
                while True:
                    tls.sendall(b"220-x\r\n" * 64)
            else:
                for byte in b"220 ready\r\n":
                    tls.sendall(bytes([byte]))
                    time.sleep(0.3)
    except OSError:
        pass


async def main(mode, folder):
    context = server_context(mode, folder)
    if mode in ("tls-flood", "tls-trickle"):
        threading.Thread(target=raw_tls_server, args=(mode, context, lambda p: print(p, flush=True)),
                         daemon=True).start()
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)
        return
    store = Store(folder)
    server_class = logging_server(store)
    implicit = mode != "starttls"
    options = dict(authenticator=authenticator(mode == "refuse-auth", store), hostname="sink",
                   auth_exclude_mechanism=["PLAIN"] if mode == "tls-login-only" else None)
    if implicit:
        options.update(auth_require_tls=False)
    else:
        options.update(tls_context=context, require_starttls=True, auth_require_tls=True)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: server_class(store, **options), "127.0.0.1", 0,
                                      ssl=context if implicit else None)
    print(server.sockets[0].getsockname()[1], flush=True)
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], os.path.abspath(sys.argv[2])))
