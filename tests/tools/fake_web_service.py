#!/usr/bin/env python3
"""A stand-in for the web service in tests: a real HTTP server on 127.0.0.1 that records every
request (method, path, headers, body) and answers with scripted statuses, bodies and delays.

Controlled through standard input, one JSON object per line, each answered by one JSON line:
  {"answers": [ANSWER, ...]}  queue answers, used one per request in order (then the default)
  {"routes": {PATH: [ANSWER, ...]}}  answers for one path (the query aside), used in order, the
                              last one for every request after; before the queue
  {"cycles": {PATH: [ANSWER, ...]}}  as routes, but the answers are used in turn, round and round
  {"requests": true}          the recorded requests so far
  {"clear": true}             forget recorded requests, queued answers and routes
  {"keep_bodies": false}      from now on record only each body's size (large uploads)
  {"hold": "PREFIX"}          requests whose path begins with PREFIX wait (recorded) until released
  {"wait_held": N, "timeout_ms": T}  answers {"held": n} once N requests wait, or after T
  {"wait_open_held": N, "timeout_ms": T}  answers {"open": n} once exactly N of the waiting
                              requests still have their connection open (the client has not
                              closed it), or after T
  {"release": true}           lets every waiting request go on (to its answer) and holds no more
An ANSWER may hold: status (200), body (text, ""), body_hex (bytes), body_file (a file's bytes),
fill (that many bytes of "x" as the body instead, sent in pieces; fill_head_hex and fill_tail_hex
bytes before and after them), announce (the Content-Length to
claim, whatever is sent, then close),
content_type ("application/json"; null sends none), headers ([[name, value], ...]), delay_ms
(before answering), truncate (announce more body than is sent, then close), drop (close the
connection without answering), etag and last_modified (sent as headers), ranges (answer
"Range: bytes=N-" with 206 and the rest, unless If-Range names another version), cut_at (send
that many bytes of the body, then close), stall_at (send that many bytes, then nothing for
stall_ms, 120000 by default), no_length (no Content-Length: the body ends when the connection
closes).
Started with "--port N" it listens on that port, else on one the system picks. The first line on
standard output is {"port": N}. End of standard input stops the server.
"""
import json
import os
import select
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
answers = []
routes = {}
cycling = set()  # routed paths whose answers go round
requests = []
keep_bodies = True
DEFAULT = {"status": 200, "body": "{}"}
hold_prefix = None
held = 0
held_sockets = set()  # the connections of the requests that wait
held_changed = threading.Condition(lock)
released = threading.Event()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        if keep_bodies:
            body = self.rfile.read(length) if length else b""
            size = len(body)
        else:
            # Read and let go piece by piece: a body of gigabytes costs no memory here.
            body, size = b"", 0
            while size < length:
                piece = self.rfile.read(min(1 << 20, length - size))
                if not piece:
                    break
                size += len(piece)
        record = {
            "method": self.command,
            "path": self.requestline.split(" ")[1],  # as sent: http.server folds a leading "//"
            "headers": [[name.lower(), value] for name, value in self.headers.items()],
            "body_hex": body.hex(),
            "body_size": size,
        }
        route = record["path"].split("?")[0]
        global held
        with lock:
            requests.append(record)
            hold = hold_prefix is not None and record["path"].startswith(hold_prefix)
            if hold:
                held += 1
                held_sockets.add(self.connection)
                held_changed.notify_all()
                gate = released
        if hold:
            gate.wait()
            with lock:
                held_sockets.discard(self.connection)
        with lock:
            if route in routes:
                listed = routes[route]
                if route in cycling:
                    scripted = listed.pop(0)
                    listed.append(scripted)
                else:
                    scripted = listed.pop(0) if len(listed) > 1 else listed[0]
            else:
                scripted = answers.pop(0) if answers else DEFAULT
        if scripted.get("delay_ms"):
            time.sleep(scripted["delay_ms"] / 1000.0)
        if scripted.get("drop"):
            self.close_connection = True
            return
        fill = scripted.get("fill", 0)
        head = bytes.fromhex(scripted.get("fill_head_hex", ""))
        tail = bytes.fromhex(scripted.get("fill_tail_hex", ""))
        if fill:
            payload = head
        elif "body_file" in scripted:
            with open(scripted["body_file"], "rb") as f:
                payload = memoryview(f.read())
        elif "body_hex" in scripted:
            payload = bytes.fromhex(scripted["body_hex"])
        else:
            payload = scripted.get("body", "").encode("utf-8")
        status = scripted.get("status", 200)
        headers = [list(h) for h in scripted.get("headers", [])]
        for key, name in (("etag", "ETag"), ("last_modified", "Last-Modified")):
            if scripted.get(key):
                headers.append([name, scripted[key]])
        wanted = self.headers.get("Range", "")
        if scripted.get("ranges") and status == 200 and wanted.startswith("bytes=") and wanted.endswith("-"):
            guard = self.headers.get("If-Range")
            if guard is None or guard in (scripted.get("etag"), scripted.get("last_modified")):
                start = int(wanted[6:-1])
                headers.append(["Content-Range", "bytes %d-%d/%d" % (start, len(payload) - 1, len(payload))])
                payload = payload[start:]
                status = 206
        self.send_response(status)
        content_type = scripted.get("content_type", "application/json")
        if content_type is not None:
            self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        if "announce" in scripted:
            self.send_header("Content-Length", str(scripted["announce"]))
        elif status not in (204, 304) and not scripted.get("no_length"):
            extra = 10 if scripted.get("truncate") else 0
            self.send_header("Content-Length", str((fill + len(head) + len(tail) if fill else len(payload)) + extra))
        cut = scripted.get("cut_at")
        stall = scripted.get("stall_at")
        closing = scripted.get("truncate") or scripted.get("no_length") or "announce" in scripted
        if closing or cut is not None or stall is not None:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if status not in (204, 304):
            if cut is not None:
                payload = payload[:cut]
            if stall is not None:
                self.wfile.write(payload[:stall])
                self.wfile.flush()
                time.sleep(scripted.get("stall_ms", 120000) / 1000.0)
                return
            self.wfile.write(payload)
            piece = b"x" * (1 << 20)
            if fill:
                while fill > 0:
                    self.wfile.write(piece[:fill])
                    fill -= len(piece)
                self.wfile.write(tail)
        self.wfile.flush()

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = answer


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 1024  # bursts of hundreds of connections at once

    def handle_error(self, request, client_address):
        pass  # a client that gave up (a time-out under test) is no error here


def still_open(connection):
    """Whether the client has not closed the connection of a request read whole."""
    try:
        readable, _, _ = select.select([connection], [], [], 0)
        return not readable or connection.recv(1, socket.MSG_PEEK) != b""
    except OSError:
        return False


def reply(value):
    sys.stdout.write(json.dumps(value) + "\n")
    sys.stdout.flush()


def main():
    global keep_bodies, hold_prefix, held, released
    port = int(sys.argv[sys.argv.index("--port") + 1]) if "--port" in sys.argv else 0
    server = Server(("127.0.0.1", port), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    reply({"port": server.server_address[1]})
    for line in sys.stdin:
        if not line.strip():
            continue
        command = json.loads(line)
        if "wait_held" in command:
            deadline = time.monotonic() + command.get("timeout_ms", 30000) / 1000.0
            with lock:
                while held < command["wait_held"] and time.monotonic() < deadline:
                    held_changed.wait(max(0.0, deadline - time.monotonic()))
                reply({"held": held})
            continue
        if "wait_open_held" in command:
            deadline = time.monotonic() + command.get("timeout_ms", 30000) / 1000.0
            while True:
                with lock:
                    connections = list(held_sockets)
                count = sum(1 for connection in connections if still_open(connection))
                if count == command["wait_open_held"] or time.monotonic() >= deadline:
                    break
                time.sleep(0.02)
            reply({"open": count})
            continue
        with lock:
            if "answers" in command:
                answers.extend(command["answers"])
                reply({"ok": True})
            elif "routes" in command:
                routes.update(command["routes"])
                cycling.difference_update(command["routes"])
                reply({"ok": True})
            elif "cycles" in command:
                routes.update(command["cycles"])
                cycling.update(command["cycles"])
                reply({"ok": True})
            elif "requests" in command:
                reply({"requests": list(requests)})
            elif "keep_bodies" in command:
                keep_bodies = bool(command["keep_bodies"])
                reply({"ok": True})
            elif "clear" in command:
                answers.clear()
                routes.clear()
                cycling.clear()
                requests.clear()
                reply({"ok": True})
            elif "hold" in command:
                hold_prefix = command["hold"]
                reply({"ok": True})
            elif "release" in command:
                hold_prefix = None
                held = 0
                released.set()
                released = threading.Event()
                reply({"ok": True})
            else:
                reply({"error": "unknown command"})
    os._exit(0)  # no wait for the serving thread's next poll


if __name__ == "__main__":
    main()
