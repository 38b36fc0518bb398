#!/usr/bin/env python3
"""The house rules that clang-format cannot hold, checked on every C++ file of the product
(src/ and tiles/):

- braces always: the body of every if, else, for, while and do is a block, even of one line;
- no named namespaces: a library's shared names are global, a file's own helpers sit in an
  unnamed namespace, and a free function or variable at file scope is never `static`.

Prints FILE:LINE: RULE for each breach and exits 1 when there is one.

    check_style.py [--root DIR] [FILE ...]     (no FILE: every .cpp and .h under src/, tiles/)
"""

import argparse
import pathlib
import re
import sys

KEYWORD = re.compile(r"\b(if|for|while|else|do)\b")


def code_only(text):
    """The text with comments, strings and character literals blanked out (newlines kept), so
    that a parenthesis or a keyword inside them is never read as code."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delimiter = text[i + 2 : open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2 : end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def closing_paren(code, start):
    """The index just past the parenthesis that closes the one at `start`."""
    depth = 0
    for i in range(start, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(code)


def next_char(code, i):
    while i < len(code) and code[i].isspace():
        i += 1
    return i


def brace_breaches(code):
    """Offsets of the keywords whose body is not a block."""
    breaches = []
    for match in KEYWORD.finditer(code):
        word, at = match.group(1), match.end()
        if word in ("if", "for", "while"):
            paren = next_char(code, at)
            if word == "if" and code.startswith("constexpr", paren):
                paren = next_char(code, paren + len("constexpr"))
            if paren >= len(code) or code[paren] != "(":
                continue
            body = next_char(code, closing_paren(code, paren))
            if word == "while" and body < len(code) and code[body] == ";":
                continue  # the end of a do ... while, or an empty loop body on purpose
        elif word == "else":
            body = next_char(code, at)
            if code.startswith("if", body):
                continue  # else if: the if is checked itself
        else:  # do
            body = next_char(code, at)
        if body < len(code) and code[body] != "{":
            breaches.append(match.start())
    return breaches


NAMED_NAMESPACE = re.compile(r"^[ \t]*namespace\s+[A-Za-z_]\w*(::\w+)*\s*\{", re.M)
STATIC_AT_FILE_SCOPE = re.compile(r"^static\s+(?!_assert|_cast)", re.M)


def breaches_of(path, text):
    code = code_only(text)
    # Preprocessor lines are not statements.
    code = re.sub(r"^[ \t]*#.*$", lambda m: " " * len(m.group(0)), code, flags=re.M)
    found = []
    line_of = lambda offset: code.count("\n", 0, offset) + 1
    for offset in brace_breaches(code):
        found.append((line_of(offset), "a body without braces"))
    for match in NAMED_NAMESPACE.finditer(code):
        found.append((line_of(match.start()), "a named namespace"))
    for match in STATIC_AT_FILE_SCOPE.finditer(code):
        found.append((line_of(match.start()), "static at file scope (use an unnamed namespace)"))
    return sorted(found)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    if args.files:
        files = [pathlib.Path(f) for f in args.files]
    else:
        files = sorted(p for d in ("src", "tiles") for p in (root / d).rglob("*")
                       if p.suffix in (".cpp", ".h"))
    failures = 0
    for path in files:
        for line, rule in breaches_of(path, path.read_text(encoding="utf-8", errors="replace")):
            print(f"{path}:{line}: {rule}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
