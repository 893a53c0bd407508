"""A TCP listener on 127.0.0.1 whose backlog is full: a further connect to it is never answered, so
only the client's own connect time-out ends it. Prints the port, holds until stdin closes."""
import socket
import sys
import time

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(0)
held = []
for _ in range(3):  # fill the accept queue; nothing is ever accepted
    client = socket.socket()
    client.setblocking(False)
    try:
        client.connect(listener.getsockname())
    except BlockingIOError:
        pass
    held.append(client)
time.sleep(0.2)
print(listener.getsockname()[1], flush=True)
sys.stdin.read()
