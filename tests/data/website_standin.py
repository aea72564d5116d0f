#!/usr/bin/env python3
"""A stand-in for the collection website, for the upload tests.

Usage: website_standin.py FOLDER
Listens on 127.0.0.1 (a free port, printed as the first line on stdout) and
answers every POST to /Client/Sync.ashx as FOLDER/answer says:
  a text            that text, status 200
  status:CODE       an empty answer with that HTTP status
  silent            reads the request and never answers
Each request N (from 1) leaves FOLDER/request-N.zip (the body) and
FOLDER/request-N.json: path, query parameters, headers, and what Python's
zipfile makes of the body (member names, testzip's verdict, the log lines).
"""
import http.server
import io
import json
import os
import sys
import threading
import time
import urllib.parse
import zipfile

FOLDER = sys.argv[1]
COUNT = [0]
LOCK = threading.Lock()


def inspect(body):
    try:
        with zipfile.ZipFile(io.BytesIO(body)) as z:
            names = z.namelist()
            bad = z.testzip()
            log = [n for n in names if n.endswith('.log')]
            lines = z.read(log[0]).decode('cp1252').split('\r\n') if log else []
            return {'names': names, 'testzip': bad, 'log': lines,
                    'methods': [i.compress_type for i in z.infolist()],
                    'flags': [i.flag_bits for i in z.infolist()]}
    except Exception as e:  # reported to the test, which fails on it
        return {'error': str(e)}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get('Content-Length', '0'))
        body = self.rfile.read(length)
        with LOCK:
            COUNT[0] += 1
            n = COUNT[0]
        url = urllib.parse.urlsplit(self.path)
        record = {'path': url.path, 'rawquery': url.query,
                  'query': dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True)),
                  'headers': {k: v for k, v in self.headers.items()},
                  'zip': inspect(body)}
        with open(os.path.join(FOLDER, 'request-%d.zip' % n), 'wb') as f:
            f.write(body)
        with open(os.path.join(FOLDER, 'request-%d.json' % n), 'w') as f:
            json.dump(record, f)
        try:
            with open(os.path.join(FOLDER, 'answer'), encoding='utf-8') as f:
                answer = f.read()
        except OSError:
            answer = 'OK'
        if answer == 'silent':
            time.sleep(60)
            return
        status = 200
        if answer.startswith('status:'):
            status, answer = int(answer[7:]), ''
        data = answer.encode('utf-8')
        self.send_response(status)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
