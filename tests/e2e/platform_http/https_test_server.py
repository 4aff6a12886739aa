#!/usr/bin/python3
"""HTTPS servers on 127.0.0.1 that answer as the HTTP client's tests need, well or badly.

Two servers with the same pages: one with the sandbox's server certificate (trusted through
the sandbox's test CA), one with a self-signed certificate for the same names that nothing
trusts. Prints "ports TRUSTED UNTRUSTED" once both listen, then serves until it is killed.

Pages (any method):
  /echo?status=N        the request as JSON (method, path, headers, body, and the number of
                        the connection it came on), with status N and two headers of its own
  /requests             the paths of every request so far, as JSON
  /silent               reads the request and never answers
  /dribble              announces 100000 bytes and sends one every 0.2 s
  /large?bytes=N&framing=length|chunked[&content=x|counting]
                        N bytes of body, with a Content-Length or in chunks of 64 KiB; each
                        byte "x", or (counting) byte i is i % 251, so that a piece out of
                        place or lost shows
  /header-flood         header lines without end
  /redirect?to=URL      307 to URL
"""

import argparse
import itertools
import json
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

CONNECTION_NUMBERS = itertools.count(1)
REQUESTS = []
REQUESTS_LOCK = threading.Lock()
CHUNK = b"x" * 65536
# 251 is prime: a run of this pattern moved by any whole number of KiB no longer matches.
COUNTING_PERIOD = 251
COUNTING = bytes(range(COUNTING_PERIOD)) * (len(CHUNK) // COUNTING_PERIOD + 2)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 60

    def setup(self):
        self.request.settimeout(self.timeout)
        self.request.do_handshake()
        self.connection_number = next(CONNECTION_NUMBERS)
        super().setup()

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()

    def answer(self):
        address = urlsplit(self.path)
        query = {key: values[0] for key, values in parse_qs(address.query).items()}
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        with REQUESTS_LOCK:
            REQUESTS.append(address.path)
        page = getattr(self, "page_" + address.path.strip("/").replace("-", "_"), None)
        if page is None:
            self.send_bytes(404, b"not found\n")
            return
        page(query, body)

    def send_bytes(self, status, content, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        self.wfile.write(content)

    def page_echo(self, query, body):
        reply = {
            "method": self.command,
            "path": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": body.decode("utf-8", errors="replace"),
            "connection": self.connection_number,
        }
        self.send_bytes(int(query.get("status", "200")), json.dumps(reply).encode(),
                        [("Content-Type", "application/json"), ("X-Reply", "first"),
                         ("X-Reply-Two", "  second  ")])

    def page_requests(self, query, body):
        with REQUESTS_LOCK:
            paths = list(REQUESTS)
        self.send_bytes(200, json.dumps(paths).encode(), [("Content-Type", "application/json")])

    def page_silent(self, query, body):
        # Until the client gives up and closes the connection.
        self.request.settimeout(None)
        try:
            self.rfile.read(1)
        except OSError:
            pass
        self.close_connection = True

    def page_dribble(self, query, body):
        self.send_response(200)
        self.send_header("Content-Length", "100000")
        self.end_headers()
        self.close_connection = True
        try:
            for _ in range(100000):
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(0.2)
        except OSError:
            pass  # the client gave up

    def page_large(self, query, body):
        remaining = int(query["bytes"])
        chunked = query.get("framing") == "chunked"
        self.send_response(200)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(remaining))
        self.end_headers()
        self.close_connection = True
        counting = query.get("content") == "counting"
        sent = 0
        try:
            while remaining > 0:
                if counting:
                    start = sent % COUNTING_PERIOD
                    piece = COUNTING[start:start + min(remaining, len(CHUNK))]
                else:
                    piece = CHUNK[:remaining]
                if chunked:
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                else:
                    self.wfile.write(piece)
                remaining -= len(piece)
                sent += len(piece)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        except OSError:
            pass  # the client stopped reading

    def page_header_flood(self, query, body):
        self.send_response(200)
        self.close_connection = True
        try:
            for number in range(1_000_000):
                self.send_header(f"X-Flood-{number}", "y" * 100)
                self.flush_headers()
        except OSError:
            pass

    def page_redirect(self, query, body):
        self.send_bytes(307, b"moved\n", [("Location", query["to"])])


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients of these tests break connections on purpose


def serve(context):
    server = Server(("127.0.0.1", 0), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def self_signed_context(folder, host_names):
    key = os.path.join(folder, "untrusted.key")
    certificate = os.path.join(folder, "untrusted.pem")
    names = ",".join(f"DNS:{name}" for name in host_names)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-nodes", "-keyout", key, "-out", certificate,
                    "-days", "1", "-subj", f"/CN={host_names[0]}",
                    "-addext", f"subjectAltName={names}"],
                   check=True, capture_output=True, timeout=30)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--certificate", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--host", action="append", required=True)
    arguments = parser.parse_args()

    trusted = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    trusted.load_cert_chain(arguments.certificate, arguments.key)
    with tempfile.TemporaryDirectory() as folder:
        untrusted = self_signed_context(folder, arguments.host)
        ports = serve(trusted), serve(untrusted)
    print(f"ports {ports[0]} {ports[1]}", flush=True)
    # Until the test kills it, or its standard input closes with the test.
    sys.stdin.read()
    return 0


if __name__ == "__main__":
    sys.exit(main())
