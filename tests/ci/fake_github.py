#!/usr/bin/env python3
"""A stand-in for github.com and its API, for the action's test: serves the
files of a folder as release downloads (/OWNER/NAME/releases/download/...)
and keeps pull-request comments (list, create, edit) as the API does,
checking the token. Prints its port, then serves until killed; the
comments are written to COMMENTS.json after every change.

    fake_github.py FOLDER TOKEN COMMENTS.json
"""

import http.server
import json
import os
import re
import sys
import threading

folder, token, store = sys.argv[1:4]
comments = []  # {"id", "issue", "body"}
lock = threading.Lock()


def save():
    with open(store + ".tmp", "w", encoding="utf-8") as f:
        json.dump(comments, f)
    os.replace(store + ".tmp", store)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, code, value=None, raw=None):
        data = raw if raw is not None else json.dumps(value).encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def authorised(self):
        if self.headers.get("Authorization") != f"Bearer {token}":
            self.reply(401, {"message": "Bad credentials"})
            return False
        return True

    def do_GET(self):
        m = re.fullmatch(r"/[^/]+/[^/]+/releases/download/([^/]+)/([^/?]+)", self.path)
        if m:
            path = os.path.join(folder, m.group(1), m.group(2))
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    return self.reply(200, raw=f.read())
            return self.reply(404, raw=b"Not Found")
        m = re.fullmatch(r"/api/repos/[^/]+/[^/]+/issues/(\d+)/comments\?per_page=(\d+)&page=(\d+)", self.path)
        if m and self.authorised():
            issue, per, page = (int(g) for g in m.groups())
            with lock:
                mine = [c for c in comments if c["issue"] == issue]
            return self.reply(200, [{"id": c["id"], "body": c["body"]} for c in mine[(page - 1) * per: page * per]])
        if not m:
            self.reply(404, {"message": "Not Found"})

    def body(self):
        return json.loads(self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode("utf-8"))

    def do_POST(self):
        m = re.fullmatch(r"/api/repos/[^/]+/[^/]+/issues/(\d+)/comments", self.path)
        if not m:
            return self.reply(404, {"message": "Not Found"})
        if self.authorised():
            with lock:
                c = {"id": 1000 + len(comments), "issue": int(m.group(1)), "body": self.body()["body"]}
                comments.append(c)
                save()
            self.reply(201, c)

    def do_PATCH(self):
        m = re.fullmatch(r"/api/repos/[^/]+/[^/]+/issues/comments/(\d+)", self.path)
        if not m:
            return self.reply(404, {"message": "Not Found"})
        if self.authorised():
            with lock:
                for c in comments:
                    if c["id"] == int(m.group(1)):
                        c["body"] = self.body()["body"]
                        save()
                        return self.reply(200, c)
            self.reply(404, {"message": "Not Found"})


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
save()
print(server.server_address[1], flush=True)
server.serve_forever()
