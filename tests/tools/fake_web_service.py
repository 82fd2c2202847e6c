#!/usr/bin/env python3
"""A stand-in for the web service in tests: a real HTTP server on 127.0.0.1 that records every
request (method, path, headers, body) and answers with scripted statuses, bodies and delays.

Controlled through standard input, one JSON object per line, each answered by one JSON line:
  {"answers": [ANSWER, ...]}  queue answers, used one per request in order (then the default)
  {"requests": true}          the recorded requests so far
  {"clear": true}             forget recorded requests and queued answers
An ANSWER may hold: status (200), body (text, ""), body_hex (bytes), content_type
("application/json"; null sends none), delay_ms (before answering), truncate (announce more body
than is sent, then close), drop (close the connection without answering).
The first line on standard output is {"port": N}. End of standard input stops the server.
"""
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
answers = []
requests = []
DEFAULT = {"status": 200, "body": "{}"}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        record = {
            "method": self.command,
            "path": self.requestline.split(" ")[1],  # as sent: http.server folds a leading "//"
            "headers": [[name.lower(), value] for name, value in self.headers.items()],
            "body_hex": body.hex(),
        }
        with lock:
            requests.append(record)
            scripted = answers.pop(0) if answers else DEFAULT
        if scripted.get("delay_ms"):
            time.sleep(scripted["delay_ms"] / 1000.0)
        if scripted.get("drop"):
            self.close_connection = True
            return
        if "body_hex" in scripted:
            payload = bytes.fromhex(scripted["body_hex"])
        else:
            payload = scripted.get("body", "").encode("utf-8")
        status = scripted.get("status", 200)
        self.send_response(status)
        content_type = scripted.get("content_type", "application/json")
        if content_type is not None:
            self.send_header("Content-Type", content_type)
        if status not in (204, 304):
            extra = 10 if scripted.get("truncate") else 0
            self.send_header("Content-Length", str(len(payload) + extra))
        if scripted.get("truncate"):
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if status not in (204, 304):
            self.wfile.write(payload)
        self.wfile.flush()

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = answer


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that gave up (a time-out under test) is no error here


def reply(value):
    sys.stdout.write(json.dumps(value) + "\n")
    sys.stdout.flush()


def main():
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    reply({"port": server.server_address[1]})
    for line in sys.stdin:
        if not line.strip():
            continue
        command = json.loads(line)
        with lock:
            if "answers" in command:
                answers.extend(command["answers"])
                reply({"ok": True})
            elif "requests" in command:
                reply({"requests": list(requests)})
            elif "clear" in command:
                answers.clear()
                requests.clear()
                reply({"ok": True})
            else:
                reply({"error": "unknown command"})
    os._exit(0)  # no wait for the serving thread's next poll


if __name__ == "__main__":
    main()
