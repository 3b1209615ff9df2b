#!/usr/bin/env python3
"""Posts a review to a pull request as one comment, updated in place on the
next run rather than repeated: the comment carries a hidden mark naming the
folder reviewed, and a later run edits the comment that carries it.

    pr-comment.py SUMMARY.md

Environment: GITHUB_TOKEN (needs "pull-requests: write"), GITHUB_REPOSITORY
(owner/name), PULL_REQUEST (its number), GITHUB_API_URL (default
https://api.github.com), KEY (what the mark names; default "."). A comment
that cannot be posted (a pull request from a fork gets a read-only token)
is a warning, not a failure: the review is in the job summary all the same.
"""

import json
import os
import sys
import urllib.error
import urllib.request

# GitHub refuses a comment body longer than this many characters.
MAX_BODY = 65536


def request(method, url, token, body=None):
    data = None if body is None else json.dumps(body).encode("utf-8")
    req = urllib.request.Request(url, data=data, method=method)
    req.add_header("Authorization", f"Bearer {token}")
    req.add_header("Accept", "application/vnd.github+json")
    req.add_header("X-GitHub-Api-Version", "2022-11-28")
    if data is not None:
        req.add_header("Content-Type", "application/json")
    with urllib.request.urlopen(req, timeout=30) as response:
        return json.loads(response.read().decode("utf-8") or "null")


def body_with_mark(text, mark):
    note = "\n\n*The review is cut short here: the whole of it is in the job summary.*"
    body = f"{mark}\n{text}"
    if len(body) > MAX_BODY:
        body = body[: MAX_BODY - len(note)]
        # Not inside an open fold: close what the cut leaves open.
        opened = body.count("<details>") - body.count("</details>")
        body = body[: MAX_BODY - len(note) - 12 * opened] + "\n</details>" * opened + note
    return body


def main():
    if len(sys.argv) != 2:
        print("usage: pr-comment.py SUMMARY.md", file=sys.stderr)
        return 2
    token = os.environ.get("GITHUB_TOKEN", "")
    repository = os.environ.get("GITHUB_REPOSITORY", "")
    number = os.environ.get("PULL_REQUEST", "")
    api = os.environ.get("GITHUB_API_URL", "https://api.github.com").rstrip("/")
    key = os.environ.get("KEY", ".") or "."
    if not token or "/" not in repository or not number.isdigit():
        print("::warning title=Tallywick::no comment: GITHUB_TOKEN, GITHUB_REPOSITORY or PULL_REQUEST is missing")
        return 0
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    # The key is shown in an HTML comment: nothing in it may end one.
    mark = "<!-- tallywick-review: " + key.replace("--", "- -").replace(">", "&gt;") + " -->"
    body = body_with_mark(text, mark)
    try:
        found = None
        page = 1
        while found is None:
            comments = request("GET", f"{api}/repos/{repository}/issues/{number}/comments?per_page=100&page={page}", token)
            if not comments:
                break
            for c in comments:
                if (c.get("body") or "").startswith(mark + "\n"):
                    found = c
                    break
            page += 1
        if found:
            request("PATCH", f"{api}/repos/{repository}/issues/comments/{found['id']}", token, {"body": body})
            print(f"Tallywick: updated the review comment {found['id']}")
        else:
            made = request("POST", f"{api}/repos/{repository}/issues/{number}/comments", token, {"body": body})
            print(f"Tallywick: posted the review comment {made.get('id')}")
    except urllib.error.HTTPError as e:
        hint = " (the token needs pull-requests: write; a pull request from a fork gets a read-only one)" if e.code in (401, 403, 404) else ""
        print(f"::warning title=Tallywick::the review could not be posted as a comment: HTTP {e.code}{hint}")
    except (urllib.error.URLError, OSError, ValueError) as e:
        print(f"::warning title=Tallywick::the review could not be posted as a comment: {e}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
