#!/usr/bin/python3
"""HTTP server for the tests: the files of --root through http.server, and
odd replies under /odd/:
  /odd/chunked/NAME   the file in a chunked reply (no Content-Length)
  /odd/nolength/NAME  the file with no Content-Length, ended by closing
  /odd/short/NAME     a Content-Length twice the file, then the file and close
  /odd/auth/NAME      the file, after Basic authentication with --auth user:password
  /odd/moved/NAME     a redirect to /odd/lowercase/NAME
  /odd/lowercase/NAME the file, its status line written "hTTP/1.1 200 OK"
Each request line goes to --requests as "METHOD PATH USER-AGENT AUTHORIZATION".
Writes its port to --portfile once it listens.
"""
import argparse
import base64
import functools
import os
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

p = argparse.ArgumentParser()
p.add_argument("--root", required=True)
p.add_argument("--portfile", required=True)
p.add_argument("--requests", required=True)
p.add_argument("--auth", default="")
a = p.parse_args()


class Handler(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def _record(self):
        with open(a.requests, "a") as f:
            f.write("%s %s %s %s\n" % (self.command, self.path,
                                       self.headers.get("User-Agent", "-"),
                                       self.headers.get("Authorization", "-").replace(" ", "_")))

    def _file(self, name):
        path = os.path.join(a.root, name)
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        self._record()
        if not self.path.startswith("/odd/"):
            return super().do_GET()
        _, _, kind, name = self.path.split("/", 3)
        if kind == "moved":
            self.send_response(302)
            self.send_header("Location", "/odd/lowercase/" + name)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = self._file(name)
        if body is None:
            return self.send_error(404)
        if kind == "chunked":
            self.protocol_version = "HTTP/1.1"
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            for i in range(0, len(body), 1000):
                piece = body[i:i + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif kind == "nolength":
            self.send_response(200)
            self.end_headers()
            self.wfile.write(body)
        elif kind == "short":
            self.send_response(200)
            self.send_header("Content-Length", str(2 * len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif kind == "lowercase":
            self.wfile.write(b"hTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body))
            self.wfile.write(body)
        elif kind == "auth":
            expected = "Basic " + base64.b64encode(a.auth.encode()).decode()
            if self.headers.get("Authorization") != expected:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="supplier"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.send_error(404)
        self.close_connection = True


server = ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=a.root))
port = server.server_address[1]
tmp = a.portfile + ".tmp"
with open(tmp, "w") as f:
    f.write(str(port))
os.rename(tmp, a.portfile)
server.serve_forever()
