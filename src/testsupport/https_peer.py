#!/usr/bin/env python3
"""A small HTTPS peer for the tests: serves the files of a folder, records
every request (method, path with query, Authorization header, body) as one
JSON line in a log, and answers some paths with fixed failures.
Usage: https_peer.py CERT KEY ROOT LOG PORTFILE"""
import http.server, json, os, ssl, sys

cert, key, root, log, portfile = sys.argv[1:6]

class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **kw):
        super().__init__(*a, directory=root, **kw)

    def record(self, body=b""):
        with open(log, "a", encoding="utf-8") as f:
            f.write(json.dumps({"method": self.command, "path": self.path,
                                "authorization": self.headers.get("Authorization", ""),
                                "content_type": self.headers.get("Content-Type", ""),
                                "body": body.decode("utf-8", "replace")}) + "\n")

    def do_GET(self):
        self.record()
        if "/fail500" in self.path:
            self.send_error(500, "Boom")
            return
        super().do_GET()

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.record(body)
        if "/fail" in self.path:
            self.send_error(500, "Tracker down")
            return
        self.send_response(201, "Created")
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        self.wfile.write(b'{"issue":{"id":1}}')

    def log_message(self, *args):
        pass

httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
with open(portfile + ".tmp", "w") as f:
    f.write(str(httpd.server_address[1]))
os.replace(portfile + ".tmp", portfile)
httpd.serve_forever()
