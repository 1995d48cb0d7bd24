#!/usr/bin/python3
"""Holds every relative link of the Markdown files to a file and a heading
that exist, and every pointer of the form "README: <Section>" to a section.

Usage: check_links.py [ROOT]    (ROOT: the checkout, by default two folders
above this script)

Reads the Markdown files of ROOT (README.md, ARCHITECTURE.md,
CONTRIBUTING.md, docs/*.md and any other tracked .md), and:

- every inline link or image `[text](target)` and every reference
  definition `[label]: target` whose target has no scheme (http:, mailto:)
  must name a file or folder that exists, relative to the file it is in;
  a `#anchor` must be the anchor of a heading of the file it names (or of
  this file, for `#anchor` alone), as GitHub makes them: the heading's text
  in lower case, without its markup, without punctuation but hyphens and
  underscores, spaces turned into hyphens, and -1, -2, ... after repeats;
- every "README: <Section>" or "docs/NAME.md: <Section>" in the other tracked
  text files (code comments, messages, windows/readme.txt) must name a
  heading of that file that starts with Section.

Links inside code (fenced blocks and `code spans`) are left alone. Prints one
line per broken link, FILE:LINE: what broke, and exits 1 when there is one;
0 and nothing printed otherwise.
"""

import os
import re
import subprocess
import sys
import unicodedata

SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)[ \t]*#*[ \t]*$")
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^()\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
POINTER = re.compile(r"\b(README|docs/[a-z_-]+\.md): ([A-Z][A-Za-z'`]*(?: [a-z][A-Za-z'`]*)*)")
HTML_ANCHOR = re.compile(r"<a\s+(?:name|id)=\"([^\"]+)\"")


def blank_code(text):
    """The text with fenced blocks and code spans replaced by spaces, so
    that line numbers and offsets stay."""
    out = []
    fence = None
    for line in text.split("\n"):
        match = FENCE.match(line)
        if fence:
            if match and match.group(1)[0] == fence[0] and len(match.group(1)) >= len(fence):
                fence = None
            out.append("")
            continue
        if match:
            fence = match.group(1)
            out.append("")
            continue
        out.append(line)
    text = "\n".join(out)
    # Code spans: a run of backticks up to the same run (may cross a line).
    return re.sub(r"(`+)(?:(?!\1).)+?\1",
                  lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)


def slug(heading):
    """GitHub's anchor of a heading's text."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # links: their text
    text = re.sub(r"<[^>]+>", "", text)                        # HTML tags
    text = text.replace("`", "").replace("*", "").replace("~~", "")
    text = text.lower()
    kept = []
    for ch in text:
        if ch in " -_":
            kept.append(ch)
        elif unicodedata.category(ch)[0] in "LNM":
            kept.append(ch)
    return "".join(kept).replace(" ", "-")


def headings(path):
    """The headings of a Markdown file, as (text, anchor), in order."""
    with open(path, encoding="utf-8") as f:
        lines = blank_code_keep_headings(f.read())
    found, seen = [], {}
    for line in lines:
        match = HEADING.match(line)
        if not match:
            continue
        text = match.group(2)
        anchor = slug(text)
        count = seen.get(anchor, 0)
        seen[anchor] = count + 1
        found.append((text, anchor if count == 0 else f"{anchor}-{count}"))
    return found


def blank_code_keep_headings(text):
    """The lines outside fenced blocks (code spans kept: they are part of a
    heading's text)."""
    out, fence = [], None
    for line in text.split("\n"):
        match = FENCE.match(line)
        if fence:
            if match and match.group(1)[0] == fence[0] and len(match.group(1)) >= len(fence):
                fence = None
            continue
        if match:
            fence = match.group(1)
            continue
        out.append(line)
    return out


class Anchors:
    def __init__(self):
        self._cache = {}

    def of(self, path):
        if path not in self._cache:
            anchors = {anchor for _, anchor in headings(path)}
            with open(path, encoding="utf-8") as f:
                anchors |= set(HTML_ANCHOR.findall(f.read()))
            self._cache[path] = anchors
        return self._cache[path]


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def check_target(root, source, target, anchors):
    """What is wrong with a link from SOURCE to TARGET, or None."""
    if not target or SCHEME.match(target) or target.startswith("//"):
        return None
    path, _, anchor = target.partition("#")
    if path:
        resolved = os.path.normpath(os.path.join(os.path.dirname(source), path))
        if not os.path.exists(resolved):
            return f"{target}: no file {os.path.relpath(resolved, root)}"
    else:
        resolved = source
    if anchor:
        if not resolved.endswith(".md") or os.path.isdir(resolved):
            return None
        if anchor not in anchors.of(resolved):
            return f"{target}: no heading #{anchor} in {os.path.relpath(resolved, root)}"
    return None


def check_markdown(root, path, anchors):
    with open(path, encoding="utf-8") as f:
        text = blank_code(f.read())
    problems = []
    for match in INLINE_LINK.finditer(text):
        problem = check_target(root, path, match.group(1), anchors)
        if problem:
            problems.append((line_of(text, match.start()), problem))
    for number, line in enumerate(text.split("\n"), 1):
        match = REFERENCE.match(line)
        if match:
            problem = check_target(root, path, match.group(1), anchors)
            if problem:
                problems.append((number, problem))
    return problems


def check_pointers(root, path):
    """The "README: <Section>" pointers of a text file."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (UnicodeDecodeError, IsADirectoryError):
        return []
    problems = []
    for match in POINTER.finditer(text):
        name, section = match.group(1), match.group(2)
        target = os.path.join(root, "README.md" if name == "README" else name)
        if not os.path.exists(target):
            problems.append((line_of(text, match.start()), f"{name}: no such file"))
            continue
        titles = [title.replace("`", "") for title, _ in headings(target)]
        wanted = section.replace("`", "")
        if not any(title.startswith(wanted) for title in titles):
            problems.append((line_of(text, match.start()),
                             f"{name}: {section}: no heading of {name} starts so"))
    return problems


def tracked_files(root):
    try:
        listing = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                                 capture_output=True).stdout.decode("utf-8")
        return sorted(name for name in listing.split("\0") if name)
    except (OSError, subprocess.CalledProcessError):
        found = []
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(".") and d != "build"]
            found += [os.path.relpath(os.path.join(folder, f), root) for f in files]
        return sorted(found)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    anchors = Anchors()
    problems = []
    for name in tracked_files(root):
        path = os.path.join(root, name)
        if not os.path.isfile(path):
            continue
        if name.endswith(".md"):
            found = check_markdown(root, path, anchors)
        else:
            found = check_pointers(root, path)
        problems += [(name, line, what) for line, what in found]
    for name, line, what in problems:
        print(f"{name}:{line}: {what}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
