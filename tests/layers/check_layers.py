#!/usr/bin/env python3
"""Checks every #include of the tree against the layers.

Two sources, both read, neither copied here:
- README.md's "Code" table: each library's row, its folder and what it "may use" (libraries
  named in backticks, a single header such as `view/view_switches.h`, Qt modules by name such
  as QtGui or Qt Widgets, and "`SUB` adds `LIB`" for a second target in the same folder);
- the build's targets (layer_targets.txt, which CMake writes): each target's folder, sources
  and links.

A file of a row's folder may include its own library, what its row may use, and for an
executable what the libraries it links may use. A file of tests/ or bench/ may include what its
target links, directly or through public links. Everywhere a Qt header, by any spelling
(<QWidget>, <QtWidgets/QWidget>, "QtWidgets/qwidget.h", <QtWidgets>), counts for its module,
an include never climbs (".."), and the headers of other packages need their library linked.
A new library needs its CMake target and its README row, nothing here.

Prints one line per fault and exits 1 when there is any.
"""
import argparse
import os
import re
import sys

# Scanned besides the folders of the table's rows.
SCANNED = ("src", "tests", "bench")
SUFFIXES = (".cpp", ".h", ".hpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Headers of other packages and a text that one of the links of a target using them holds.
PACKAGES = {
    "pugixml.hpp": "pugixml",
    "zlib.h": "zlib",
    "zstd.h": "zstd",
    "zstd_errors.h": "zstd",
    "mysql.h": "mariadb",
    "mariadb/": "mariadb",
    "png.h": "png",
    "gtest/": "gtest",
    "gmock/": "gmock",
    "benchmark/": "benchmark",
}

# The Qt modules each Qt module brings with it; every one brings QtCore.
QT_NEEDS = {"QtWidgets": {"QtGui"}, "QtOpenGL": {"QtGui"}, "QtSvg": {"QtGui"}}


def qt_closure(modules):
    result = set()
    todo = list(modules)
    while todo:
        module = todo.pop()
        if module not in result:
            result.add(module)
            todo.extend(QT_NEEDS.get(module, ()))
    if result:
        result.add("QtCore")
    return result


class Target:
    def __init__(self, name, kind, folder, sources, links, public):
        self.name = name
        self.kind = kind
        self.folder = folder  # relative to the source root
        self.sources = sources  # relative to the source root
        self.links = links  # everything it links itself
        self.public = public  # what it passes on to those that link it

    @property
    def is_library(self):
        return self.kind in ("STATIC_LIBRARY", "INTERFACE_LIBRARY")


def split_links(text, public):
    result = []
    for item in filter(None, text.split(";")):
        only = re.fullmatch(r"\$<LINK_ONLY:(.*)>", item)
        if only:
            if public:
                continue  # linked, but its headers are not passed on
            item = only.group(1)
        result.append(item)
    return result


def read_targets(path, root):
    targets = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 6:
                continue
            name, kind, folder, sources, links, public = fields
            folder = os.path.relpath(folder, root)
            if folder.startswith(".."):
                continue
            files = []
            for source in filter(None, sources.split(";")):
                absolute = os.path.normpath(os.path.join(root, folder, source))
                relative = os.path.relpath(absolute, root)
                if not relative.startswith(".."):
                    files.append(relative)
            targets[name] = Target(name, kind, folder, files, split_links(links, False),
                                   split_links(public, True))
    return targets


class Row:
    def __init__(self, library, folder, libraries, headers, qt):
        self.library = library
        self.folder = folder
        self.libraries = libraries
        self.headers = headers
        self.qt = qt


def read_readme(path):
    """The rows of the Code table: library -> Row, sub-targets included."""
    rows = {}
    in_code = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                in_code = line.strip() == "## Code"
                continue
            if not in_code or not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) != 5 or not cells[0].isdigit():
                continue
            library = cells[1].strip("`")
            folder = cells[2].strip("`").rstrip("/")
            parts = [p.strip() for p in cells[4].split(";")]
            main = " ".join(p for p in parts if " adds " not in p)
            names = re.findall(r"`([^`]+)`", main)
            row = Row(library, folder,
                      {n for n in names if "/" not in n},
                      {n for n in names if "/" in n},
                      qt_closure({"Qt" + m for m in re.findall(r"\bQt ?([A-Z][a-z]+)\b", main)}))
            rows[library] = row
            for part in parts:
                for sub, added in re.findall(r"`(\w+)` adds `(\w+)`", part):
                    rows[sub] = Row(sub, folder, row.libraries | {library, added}, row.headers,
                                    row.qt)
    return rows


def qt_index(qt_headers):
    """Every Qt header's name -> its modules, and the module folders."""
    names = {}
    modules = set()
    if qt_headers and os.path.isdir(qt_headers):
        for module in os.listdir(qt_headers):
            folder = os.path.join(qt_headers, module)
            if not module.startswith("Qt") or not os.path.isdir(folder):
                continue
            modules.add(module)
            for name in os.listdir(folder):
                names.setdefault(name, set()).add(module)
    return names, modules


class Checker:
    def __init__(self, root, targets, rows, qt_headers, readme):
        self.root = root
        self.targets = targets
        self.rows = rows
        self.readme = readme
        self.qt_names, self.qt_modules = qt_index(qt_headers)
        self.faults = []
        self.by_source = {}
        for target in targets.values():
            for source in target.sources:
                self.by_source.setdefault(source, []).append(target)
        # The folder an include names ("model/...") -> that folder, for library folders.
        self.prefixes = {}
        for target in targets.values():
            if target.is_library:
                self.prefixes.setdefault(os.path.basename(target.folder), set()).add(target.folder)

    def fault(self, text):
        self.faults.append(text)

    def closure(self, target):
        """The targets and other links whose headers a target sees."""
        seen = set()
        todo = list(target.links)
        while todo:
            name = todo.pop()
            if name in seen:
                continue
            seen.add(name)
            if name in self.targets:
                todo.extend(self.targets[name].public)
        return seen

    def folder_library(self, folder):
        """The library a header of a folder belongs to when no target lists it: the folder's
        library that links no other library of the folder."""
        libraries = [t for t in self.targets.values() if t.is_library and t.folder == folder]
        for library in sorted(libraries, key=lambda t: t.name):
            if not any(self.targets.get(l) in libraries for l in library.links):
                return library
        return None

    def owners(self, path):
        """The targets a file of the tree is built in, or for a header its unit's target."""
        if path in self.by_source:
            return self.by_source[path]
        stem = os.path.splitext(path)[0]
        for suffix in SUFFIXES:
            if stem + suffix in self.by_source:
                return self.by_source[stem + suffix]
        folder = os.path.dirname(path)
        library = self.folder_library(folder)
        if library:
            return [library]
        # A header beside tests or programs alone: whatever each of them may include.
        return [t for t in self.targets.values() if t.folder == folder]

    def allowance(self, target):
        """(library folders, single headers, Qt modules, targets) that a target may include."""
        if target.folder in {r.folder for r in self.rows.values()}:
            rows = [self.rows[target.name]] if target.name in self.rows else [
                self.rows[l] for l in target.links if l in self.rows]
            libraries = {r.library for r in rows} | set().union(*(r.libraries for r in rows))
            # Sub-targets are rows too; the README speaks of the library of their folder.
            folders = {self.rows[l].folder for l in libraries if l in self.rows}
            folders.add(target.folder)
            headers = set().union(*(r.headers for r in rows))
            qt = set().union(*(r.qt for r in rows))
            reach = libraries | {target.name}
            return folders, headers, qt, reach
        reach = self.closure(target) | {target.name}
        folders = {self.targets[n].folder for n in reach if n in self.targets}
        headers = set().union(*(self.rows[n].headers for n in reach if n in self.rows))
        qt = qt_closure({"Qt" + n[len("Qt6::"):] for n in reach if n.startswith("Qt6::")})
        return folders, headers, qt, reach

    def check_file(self, path):
        owners = self.owners(path)
        if not owners:
            return  # a folder this build does not build (the benchmarks, turned off)
        with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, included = match.groups()
            shown = quote + included + ('"' if quote == '"' else ">")
            where = "%s:%d: #include %s" % (path, number, shown)
            for target in owners:
                self.check_include(path, target, quote, included, where)

    def check_include(self, path, target, quote, included, where):
        parts = included.split("/")
        if included.startswith("/") or ".." in parts:
            self.fault("%s climbs out of its folder; name the header by its library" % where)
            return
        own_folder = os.path.dirname(path)
        if quote == '"' and len(parts) == 1 and os.path.exists(
                os.path.join(self.root, own_folder, included)):
            return
        folders, headers, qt, reach = self.allowance(target)
        if parts[0] in self.prefixes and len(parts) > 1:
            self.check_project(target, included, parts[0], folders, headers, reach, where)
        elif parts[0] in self.qt_modules or (len(parts) == 1 and included in self.qt_names):
            modules = {parts[0]} if parts[0] in self.qt_modules else self.qt_names[included]
            if not modules & qt:
                self.fault("%s: %s may not use %s" % (where, target.name,
                                                      " or ".join(sorted(modules))))
        elif quote == '"':
            self.fault("%s names no header of this tree" % where)
        else:
            for header, link in PACKAGES.items():
                if included == header or (header.endswith("/") and included.startswith(header)):
                    links = target.links + sorted(self.closure(target))
                    if not any(link in l.lower() for l in links):
                        self.fault("%s: %s does not link %s" % (where, target.name, link))

    def check_project(self, target, included, prefix, folders, headers, reach, where):
        folder = sorted(self.prefixes[prefix])[0]
        header = os.path.join(folder, *included.split("/")[1:])
        if not os.path.exists(os.path.join(self.root, header)):
            self.fault("%s names no header of this tree" % where)
            return
        if included in headers:
            return
        if folder not in folders:
            self.fault("%s: %s may not use %s" % (where, target.name, prefix))
            return
        # Within a folder of several targets, a header of one that this one does not link.
        for owner in self.owners(header):
            if owner.folder == target.folder and owner.name not in reach and not (
                    owner.name in self.closure(target)):
                self.fault("%s: %s may not use %s, which holds it" % (where, target.name,
                                                                      owner.name))

    def check_rows(self):
        """README's rows against the build: every library of src/ has one, and links nothing
        its row does not name."""
        for target in sorted(self.targets.values(), key=lambda t: t.name):
            if not target.is_library or not (target.folder.startswith("src/")):
                continue
            row = self.rows.get(target.name)
            if row is None:
                self.fault("%s: the library %s (%s) has no row in the Code table" %
                           (self.readme, target.name, target.folder))
                continue
            if row.folder != target.folder:
                self.fault("%s: %s is in %s, its row says %s" % (self.readme, target.name,
                                                               target.folder, row.folder))
            for link in target.links:
                other = self.targets.get(link)
                if other is not None and link not in row.libraries:
                    self.fault('%s: %s links %s, which its "may use" does not name' %
                               (self.readme, target.name, link))
                if link.startswith("Qt6::") and not {"Qt" + link[5:]} & row.qt:
                    self.fault('%s: %s links %s, which its "may use" does not name' %
                               (self.readme, target.name, link))
        for row in self.rows.values():
            for library in row.libraries:
                if library not in self.rows:
                    self.fault('%s: the row of %s may use %s, which has no row' %
                               (self.readme, row.library, library))
            if row.library not in self.targets:
                self.fault("%s: the row %s names no target of the build" % (self.readme,
                                                                             row.library))

    def run(self):
        self.check_rows()
        for prefix, folders in sorted(self.prefixes.items()):
            if len(folders) > 1:
                self.fault('the library folders %s are all included as "%s/..."' %
                           (" and ".join(sorted(folders)), prefix))
        tops = set(SCANNED) | {r.folder.split("/")[0] for r in self.rows.values()}
        for top in sorted(tops):
            for folder, dirs, files in os.walk(os.path.join(self.root, top)):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith(SUFFIXES):
                        self.check_file(os.path.relpath(os.path.join(folder, name), self.root))
        return self.faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--targets", required=True, help="layer_targets.txt of a build")
    parser.add_argument("--readme", help="the README with the Code table (SOURCE/README.md)")
    parser.add_argument("--qt-headers", default="", help="the folder that holds QtCore/")
    args = parser.parse_args()
    root = os.path.realpath(args.source)
    readme = args.readme or os.path.join(root, "README.md")
    checker = Checker(root, read_targets(args.targets, root), read_readme(readme),
                      args.qt_headers, os.path.relpath(readme, root))
    faults = checker.run()
    for fault in faults:
        print("layers: " + fault)
    if faults:
        print("layers: %d include(s) or link(s) against the layers" % len(faults))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
