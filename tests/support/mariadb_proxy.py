"""A socket proxy between a client and a private MariaDB server, for tests of what a client
does when the network misbehaves. It listens on 127.0.0.1 on a free port of its own choosing,
writes that port to PORT_FILE once it listens, and forwards every connection to the server's
Unix socket. Run it with Debian's own interpreter, /usr/bin/python3.

  mariadb_proxy.py MODE SERVER_SOCKET PORT_FILE

MODE says what happens to the first connection; later ones are forwarded as they are:
  commit-lost       COMMIT goes to the server, which answers it; the client is dropped
                    before the answer reaches it
  commit-dropped    the client is dropped when it sends COMMIT, which never reaches the server
  commit-lost-alone as commit-lost, and no later connection is taken
  no-bulk           the server's greeting announces no MariaDB bulk operations and version
                    10.1.48, as a server older than 10.2.7 would

The server's side of a dropped client stays open until the server closes it, so that its
session lives on as a session whose client went away unseen. The proxy ends when the process
that started it does.
"""

import os
import select
import socket
import sys
import threading

mode, server_socket, port_file = sys.argv[1:4]


def read_packet(sock):
    """One packet of the client/server protocol: 3-byte length, sequence number, payload."""
    header = b""
    while len(header) < 4:
        piece = sock.recv(4 - len(header))
        if not piece:
            return None
        header += piece
    length = int.from_bytes(header[:3], "little")
    payload = b""
    while len(payload) < length:
        piece = sock.recv(length - len(payload))
        if not piece:
            return None
        payload += piece
    return header + payload


def without_bulk(greeting):
    """The server's greeting with the MariaDB capabilities cleared and another version."""
    data = bytearray(greeting)
    end = data.index(0, 5)  # the version: NUL-terminated after the protocol byte
    old = data[5:end]
    new = b"10.1.48-MariaDB"[: len(old)].ljust(len(old), b"x")
    data[5:end] = new
    # After the version: thread id (4), scramble (8), filler (1), capabilities (2),
    # character set (1), status (2), capabilities (2), scramble length (1), filler (6), and
    # then the 4 bytes of MariaDB's own capabilities.
    extended = end + 1 + 4 + 8 + 1 + 2 + 1 + 2 + 2 + 1 + 6
    data[extended : extended + 4] = b"\0\0\0\0"
    return bytes(data)


def drain(sock):
    try:
        while sock.recv(65536):
            pass
    except OSError:
        pass
    sock.close()


def pipe(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def plain(client, server):
    threading.Thread(target=pipe, args=(server, client), daemon=True).start()
    pipe(client, server)


def first(client, server):
    if mode == "no-bulk":
        client.sendall(without_bulk(read_packet(server)))
        plain(client, server)
        return
    # The client's packets are read whole, so that COMMIT is seen; the server's answers flow
    # back as they come.
    while True:
        readable, _, _ = select.select([client, server], [], [])
        if server in readable:
            data = server.recv(65536)
            if not data:
                client.close()
                return
            client.sendall(data)
        if client in readable:
            packet = read_packet(client)
            if packet is None:
                server.close()
                return
            if packet[4:] == b"\x03COMMIT":
                break
            server.sendall(packet)
    # From here on, nothing reaches the client. A COMMIT that goes on is answered before the
    # client is dropped: a client that reconnected while the server had not yet read it could
    # end the session first and so roll it back, whatever the scheduler did meanwhile.
    if mode != "commit-dropped":
        server.sendall(packet)
        read_packet(server)
    client.close()
    drain(server)


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    # The proxy ends with the test that started it, however the test ends.
    parent = os.getppid()
    listener.settimeout(1)
    count = 0
    while True:
        try:
            client, _ = listener.accept()
        except socket.timeout:
            if os.getppid() != parent:
                return
            continue
        client.settimeout(None)
        count += 1
        if count > 1 and mode == "commit-lost-alone":
            client.close()
            continue
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect(server_socket)
        handler = first if count == 1 else plain
        threading.Thread(target=handler, args=(client, server), daemon=True).start()


main()
