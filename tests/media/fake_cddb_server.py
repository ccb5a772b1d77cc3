#!/usr/bin/env python3
"""A CDDB server for the tests, on 127.0.0.1 only.

Usage: fake_cddb_server.py CONFIG.json LOG
Prints the port it listens on, then serves connections until killed. The
configuration says how it behaves:
  greeting  the first reply (null: say nothing at all)
  replies   command prefix -> list of replies, used in turn; the last one
            repeats ("" closes the connection instead of answering; an
            answer ending in "<close>" is sent without it, then closed)
  chunk     bytes per send (replies then arrive in many packets)
Every line received is appended to LOG.
"""
import json
import socket
import sys
import time


def send(conn, text, chunk):
    data = text.encode("utf-8")
    if not chunk:
        conn.sendall(data)
        return
    for i in range(0, len(data), chunk):
        conn.sendall(data[i:i + chunk])
        time.sleep(0.001)


def serve(conn, config, log):
    chunk = config.get("chunk", 0)
    used = {}
    if config.get("greeting") is None:
        time.sleep(3600)
        return
    if config["greeting"] == "":
        return
    send(conn, config["greeting"], chunk)
    pending = b""
    while True:
        data = conn.recv(65536)
        if not data:
            return
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            text = line.decode("utf-8")
            with open(log, "a", encoding="utf-8") as f:
                f.write(text + "\n")
            for prefix, answers in config["replies"].items():
                if text.startswith(prefix):
                    n = used.get(prefix, 0)
                    used[prefix] = n + 1
                    answer = answers[min(n, len(answers) - 1)]
                    break
            else:
                answer = "500 Unrecognized command.\r\n"
            if answer == "":
                return
            closing = answer.endswith("<close>")
            send(conn, answer[:-len("<close>")] if closing else answer, chunk)
            if closing:
                return


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        config = json.load(f)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            serve(conn, config, sys.argv[2])
        except (BrokenPipeError, ConnectionResetError):
            pass
        finally:
            conn.close()


if __name__ == "__main__":
    main()
