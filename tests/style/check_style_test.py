#!/usr/bin/env python3
"""The style checker on small pieces of code: each breach it must name, on its line, and the
look-alikes it must leave alone (words in comments and strings, else if, do ... while, a
condition that spans lines or holds a lambda)."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_style import breaches_of  # noqa: E402

BRACES = "a body without braces"
NAMESPACE = "a named namespace"
STATIC = "static at file scope (use an unnamed namespace)"

CASES = [
    # (what, code, [(line, rule), ...])
    ("if on one line", "void f(int x) {\n    if (x) return;\n}\n", [(2, BRACES)]),
    ("if on two lines", "void f(int x) {\n    if (x)\n        g();\n}\n", [(2, BRACES)]),
    ("else", "void f(int x) {\n    if (x) {\n        g();\n    } else\n        h();\n}\n",
     [(4, BRACES)]),
    ("for", "void f() {\n    for (int i = 0; i < 3; ++i)\n        g(i);\n}\n", [(2, BRACES)]),
    ("range for over a call", "void f() {\n    for (int i : items(1, (2)))\n        g(i);\n}\n",
     [(2, BRACES)]),
    ("while", "void f() {\n    while (more())\n        g();\n}\n", [(2, BRACES)]),
    ("do", "void f() {\n    do\n        g();\n    while (more());\n}\n", [(2, BRACES)]),
    ("if constexpr", "void f() {\n    if constexpr (kBig)\n        g();\n}\n", [(2, BRACES)]),
    ("nested: both named", "void f() {\n    for (int i : v)\n        if (i)\n            g();\n}\n",
     [(2, BRACES), (3, BRACES)]),
    ("braced if, else if, else", "void f(int x) {\n    if (x) {\n        g();\n    } else if (x > 1) {"
     "\n        h();\n    } else {\n        k();\n    }\n}\n", []),
    ("do ... while", "void f() {\n    do {\n        g();\n    } while (more());\n}\n", []),
    ("a condition over lines with a lambda",
     "void f() {\n    if (std::any_of(v.begin(), v.end(),\n                    [](int i) { return i > 0; })) {"
     "\n        g();\n    }\n}\n", []),
    ("words in comments and strings",
     "// if (x) return;\n/* for (;;) g(); */\nconst char* s = \"while (x) y;\";\nchar c = '(';\n", []),
    ("a raw string", "const char* s = R\"(if (x) return; )\";\n", []),
    ("preprocessor", "#if X\n#else\nint a;\n#endif\n", []),
    ("identifiers that hold the words", "void f() {\n    for_cells(b, g);\n    do_it();\n"
     "    if_ready = 1;\n}\n", []),
    ("a named namespace", "namespace tmx {\nint a;\n} // namespace tmx\n", [(1, NAMESPACE)]),
    ("a nested named namespace", "namespace a::b {\n}\n", [(1, NAMESPACE)]),
    ("a named namespace after comments", "// Painters.\n\n#include <x>\n\nnamespace tiles {\n}\n",
     [(5, NAMESPACE)]),
    ("the unnamed namespace", "namespace {\nint a;\n} // namespace\n", []),
    ("static at file scope", "static int count = 0;\nstatic void f() {}\n", [(1, STATIC), (2, STATIC)]),
    ("static members and static_assert", "struct S {\n    static int n;\n};\nstatic_assert(true);\n",
     []),
]


def main():
    failures = 0
    for what, code, expected in CASES:
        got = breaches_of(pathlib.Path("case.cpp"), code)
        if got != expected:
            print(f"FAIL: {what}: got {got}, expected {expected}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
