#!/usr/bin/env python3
"""An HTTP(S) server for the launcher's tests, on 127.0.0.1 only.

Usage: web_test_server.py LOG [CERT KEY]
Prints the port it listens on, then serves until killed; with a
certificate and key it speaks TLS. Each request's path is appended to LOG.
  /text/<t>      200 with the body <t> (URL-decoded)
  /status/<n>    status <n> with a short error page
  /cut           says 1000 bytes, sends 10, closes
  /endless       200 without a length, zeros until the client goes
  /page          an HTML page with image and link tags
  /redirect/<a>  302 to the address <a> (URL-decoded)
"""
import http.server
import socketserver
import ssl
import sys
import urllib.parse

PAGE = (b'<html><body><img src="pic.png"><IMG SRC="/top.gif">'
        b'<img src="https://cdn.example/x.jpg">'
        b'<a href="next.html">n</a><A HREF=raw.html class=x>r</A>'
        b'<a href="http://other.example/a">o</a>'
        b'<p>BEGIN[data:42]END</p></body></html>')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, length=None):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(sys.argv[1], "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        if self.path.startswith("/text/"):
            self.reply(200, urllib.parse.unquote(self.path[6:]).encode("latin-1"))
        elif self.path.startswith("/status/"):
            self.reply(int(self.path[8:]), b"<h1>error page</h1>")
        elif self.path == "/cut":
            self.reply(200, b"0123456789", length=1000)
            self.close_connection = True
        elif self.path == "/endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            block = bytes(65536)
            try:
                while True:
                    self.wfile.write(block)
            except OSError:
                pass
            self.close_connection = True
        elif self.path == "/page":
            self.reply(200, PAGE)
        elif self.path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", urllib.parse.unquote(self.path[10:]))
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.reply(404, b"not here")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) == 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
