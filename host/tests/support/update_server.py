#!/usr/bin/env python3
"""HTTPS file server for the updater tests, on loopback only.

Serves the files of --root. Every body is sent in three pieces with a pause between them, so a client sees
several chunks. "?length=no" leaves out Content-Length; "?status=N" answers with status N; "?redirect=URL"
answers 302 with that Location. Each request's
path and Accept header are appended to --log. Prints the chosen port on the first line of standard output.
"""
import argparse
import http.server
import os
import ssl
import sys
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--root', required=True)
    parser.add_argument('--cert', required=True)
    parser.add_argument('--key', required=True)
    parser.add_argument('--log', required=True)
    args = parser.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = 'HTTP/1.0'

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            with open(args.log, 'a', encoding='utf-8') as log:
                log.write(f"{url.path} accept={self.headers.get('Accept', '')}\n")
            if 'redirect' in query:
                self.send_response(302)
                self.send_header('Location', query['redirect'][0])
                self.send_header('Content-Length', '0')
                self.end_headers()
                return
            status = int(query.get('status', ['200'])[0])
            name = os.path.basename(urllib.parse.unquote(url.path))
            path = os.path.join(args.root, name)
            if status == 200 and not os.path.isfile(path):
                status = 404
            body = b'nicht da' if status != 200 else open(path, 'rb').read()
            self.send_response(status)
            self.send_header('Content-Type', 'application/octet-stream')
            if query.get('length', ['yes'])[0] != 'no':
                self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            third = max(1, len(body) // 3)
            for start in range(0, len(body), third):
                self.wfile.write(body[start:start + third])
                self.wfile.flush()
                time.sleep(0.05)

        def log_message(self, *_):
            pass

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == '__main__':
    main()
