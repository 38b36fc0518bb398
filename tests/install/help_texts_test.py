#!/usr/bin/env python3
"""The help texts as a terminal and the manual page show them, for every command zmap lists:
every line of `zmap --help`, of each command's and each group's help and of the launcher's
fits in 80 columns; `man zmap` at 80 columns has no wider line, breaks no word, and keeps every item of a help
text (an indented line with the lines indented deeper below it: an option, a list entry, an
example) together: its words in order on lines that each hold as many as fit.

    help_texts_test.py ZMAP_DOCS ZMAP ZMAP_MAN_PAGE LAUNCHER
"""
import os
import subprocess
import sys

WIDTH = 80

docs, zmap, man_page, launcher = sys.argv[1:5]
failures = []


def run(*words):
    result = subprocess.run(list(words), capture_output=True, text=True, check=False)
    if result.returncode != 0:
        failures.append(f"{' '.join(words)}: status {result.returncode}: {result.stderr}")
    return result.stdout


names = run("bash", docs, zmap, "commands").splitlines()
if len(names) < 15:
    sys.exit(f"FAIL: the commands zmap lists: {names}")
groups = sorted({name.split()[0] for name in names if " " in name})
helps = {"zmap --help": run(zmap, "--help"), "zmap help help": run(zmap, "help", "help"),
         "mapeditor --help": run(launcher, "--help")}
for name in names:
    helps[f"zmap {name} --help"] = run(zmap, *name.split(), "--help")
for group in groups:
    helps[f"zmap {group} --help"] = run(zmap, group, "--help")

for what, text in helps.items():
    if not text:
        failures.append(f"{what} printed nothing")
    for number, line in enumerate(text.splitlines(), 1):
        if len(line) > WIDTH:
            failures.append(f"{what}, line {number}, is {len(line)} columns wide: {line}")

env = dict(os.environ, MANWIDTH=str(WIDTH), LANG="C.UTF-8", LC_ALL="C.UTF-8")
shown = subprocess.run(["man", "-l", "-P", "cat", man_page], capture_output=True, text=True,
                       env=env, check=True).stdout.splitlines()
for number, line in enumerate(shown, 1):
    if len(line) > WIDTH:
        failures.append(f"man zmap, line {number}, is {len(line)} columns wide: {line}")
    # The formatter's hyphen: a path, option or identifier broken in two.
    if "\u2010" in line:
        failures.append(f"man zmap, line {number}, breaks a word: {line}")


def items(text):
    """The items of a help text outside its Usage block, each as its list of words."""
    found, item, item_indent, usage, first = [], None, 0, False, True
    for line in text.splitlines():
        if not line.strip():
            usage, first, item = False, True, None
            continue
        if first:
            usage = line.startswith("Usage:")
        first = False
        indent = len(line) - len(line.lstrip(" "))
        if usage or indent == 0:
            item = None
        elif item is not None and indent > item_indent:
            item.extend(line.split())
        else:
            item, item_indent = line.split(), indent
            found.append(item)
    return found


shown_words = [line.split() for line in shown]


def kept_whole(words):
    """Whether the page shows WORDS on consecutive lines, starting a line, each line full."""
    for start, line in enumerate(shown_words):
        if line[:1] != words[:1]:
            continue
        at, end = 0, start
        while end < len(shown) and words[at:at + len(shown_words[end])] == shown_words[end]:
            at += len(shown_words[end])
            end += 1
            if at == len(words):
                break
        if at != len(words) or not shown_words[end - 1]:
            continue
        if all(len(shown[k].rstrip()) + 1 + len(shown_words[k + 1][0]) > WIDTH
               for k in range(start, end - 1)):
            return True
    return False


for name in names:
    for words in items(helps[f"zmap {name} --help"]):
        if not kept_whole(words):
            failures.append(f"man zmap does not keep this item of 'zmap {name} --help' whole "
                            f"on full lines: {' '.join(words)}")

for failure in failures:
    print(f"FAIL: {failure}", file=sys.stderr)
if failures:
    sys.exit(1)
print(f"help texts test passed: {len(helps)} help texts, {len(names)} commands in the manual")
