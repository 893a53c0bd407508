"""A real SMTP server for the mail tests: aiosmtpd on 127.0.0.1 at a free port.

Prints the port on the first line of stdout, then stores each accepted message's data exactly as
received (after the server has undone the dot transparency) in FOLDER/message-N.eml, and its
envelope sender and recipients in FOLDER/message-N.envelope. Ends when its stdin closes, so it
never outlives the test that started it.
"""
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP


class StoringHandler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "message-%d" % self.count)
        with open(base + ".envelope.part", "w", encoding="utf-8") as out:
            out.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        os.replace(base + ".envelope.part", base + ".envelope")
        with open(base + ".eml.part", "wb") as out:
            out.write(envelope.original_content)
        os.replace(base + ".eml.part", base + ".eml")
        return "250 OK stored"


async def main(folder):
    loop = asyncio.get_running_loop()
    handler = StoringHandler(folder)
    server = await loop.create_server(lambda: SMTP(handler, hostname="sink"), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1]))
