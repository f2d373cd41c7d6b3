#!/usr/bin/env python3
"""A time-stamp authority for tests (RFC 3161 over HTTP), answering each
request with `openssl ts -reply`:

    tsa_server.py CONFIG KEY CERT CHAIN

Listens on a free port of 127.0.0.1, prints the port once it listens, and
serves until it is ended."""
import http.server
import os
import subprocess
import sys
import tempfile


class TimeStampHandler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        config, key, cert, chain = sys.argv[1:5]
        query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with tempfile.TemporaryDirectory() as work:
            query_file, reply_file = os.path.join(work, "query"), os.path.join(work, "reply")
            with open(query_file, "wb") as f:
                f.write(query)
            result = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", query_file,
                                     "-inkey", key, "-signer", cert, "-chain", chain, "-out", reply_file],
                                    capture_output=True, text=True)
            if result.returncode != 0:
                self.send_error(500, result.stderr.strip().splitlines()[-1] if result.stderr.strip() else "openssl ts")
                return
            with open(reply_file, "rb") as f:
                reply = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


def main():
    server = http.server.HTTPServer(("127.0.0.1", 0), TimeStampHandler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
