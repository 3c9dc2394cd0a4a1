#!/usr/bin/python3
"""A static HTTPS server for the account set-up tests: GET /PATH answers the file ROOT/HOST/PATH
(HOST from the Host header, the query ignored), anything else 404. The port goes to --port-file."""
import argparse
import os
import ssl
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        host = (self.headers.get('Host') or '').split(':')[0]
        path = urllib.parse.urlsplit(self.path).path
        full = os.path.realpath(os.path.join(self.server.root, host, path.lstrip('/')))
        if not full.startswith(self.server.root + os.sep) or not os.path.isfile(full):
            self.send_error(404)
            return
        with open(full, 'rb') as f:
            data = f.read()
        self.send_response(200)
        self.send_header('Content-Type', 'text/xml')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', required=True)
    ap.add_argument('--cert', required=True)
    ap.add_argument('--key', required=True)
    ap.add_argument('--port-file', required=True)
    a = ap.parse_args()
    httpd = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    httpd.root = os.path.realpath(a.root)
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(a.cert, a.key)
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    with open(a.port_file + '.tmp', 'w') as f:
        f.write(str(httpd.server_address[1]))
    os.rename(a.port_file + '.tmp', a.port_file)
    httpd.serve_forever()


if __name__ == '__main__':
    main()
