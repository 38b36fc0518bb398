#!/usr/bin/env bash
# The layer checker on a small tree of three libraries and a test, each case adding one include
# (or one target) and naming the one fault the checker must report, or none:
#   base   may use the standard library
#   gui    may use base and QtGui
#   cli    may use base and gui/gui_switch.h alone; cli_more beside it adds gui
# Usage: check_layers_test.sh CHECK_LAYERS.PY
set -euo pipefail
checker=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
    local tree=$1
    mkdir -p "$tree"/src/{base,gui,cli} "$tree"/tests/base \
        "$tree"/qt/{QtCore,QtGui,QtWidgets}
    cat >"$tree/README.md" <<'EOF'
# Fixture

## Code

| level | library | folder | what it holds | may use |
|---|---|---|---|---|
| 1 | `base` | `src/base` | the bottom | the standard library |
| 2 | `gui` | `src/gui` | pictures | `base`, QtGui |
| 3 | `cli` | `src/cli` | the command line | `base`, `gui/gui_switch.h` alone; `cli_more` adds `gui` |

## Licence
EOF
    touch "$tree"/src/base/base.{h,cpp} "$tree"/src/gui/{gui.h,gui_switch.h,gui.cpp} \
        "$tree"/src/cli/{cli.h,cli.cpp,more.h,more.cpp} "$tree"/tests/base/base_test.cpp \
        "$tree"/qt/QtCore/{QString,qstring.h} "$tree"/qt/QtGui/{QImage,qimage.h} \
        "$tree"/qt/QtWidgets/{QWidget,qwidget.h,QtWidgets}
    local t=$'\t'
    cat >"$tree/targets.txt" <<EOF
base${t}STATIC_LIBRARY${t}$tree/src/base${t}base.cpp${t}${t}
gui${t}STATIC_LIBRARY${t}$tree/src/gui${t}gui.cpp${t}base;Qt6::Gui${t}base;Qt6::Gui
cli${t}STATIC_LIBRARY${t}$tree/src/cli${t}cli.cpp${t}base${t}base
cli_more${t}STATIC_LIBRARY${t}$tree/src/cli${t}more.cpp${t}cli;gui${t}cli;gui
base_tests${t}EXECUTABLE${t}$tree/tests/base${t}base_test.cpp${t}base;GTest::gtest${t}
EOF
}

# file | line added to it | the fault reported ("" for none)
includes=(
    'src/gui/gui.cpp|#include "base/base.h"|'
    'src/gui/gui.cpp|#include <QImage>|'
    'src/gui/gui.cpp|#include <QtCore/qstring.h>|'
    'src/base/base.cpp|#include "gui/gui.h"|src/base/base.cpp:1: #include "gui/gui.h": base may not use gui'
    'src/base/base.h|#include "cli/cli.h"|src/base/base.h:1: #include "cli/cli.h": base may not use cli'
    'src/gui/gui.cpp|#include <QtWidgets/QWidget>|src/gui/gui.cpp:1: #include <QtWidgets/QWidget>: gui may not use QtWidgets'
    'src/gui/gui.cpp|#include <QWidget>|src/gui/gui.cpp:1: #include <QWidget>: gui may not use QtWidgets'
    'src/gui/gui.h|#include "QtWidgets/qwidget.h"|src/gui/gui.h:1: #include "QtWidgets/qwidget.h": gui may not use QtWidgets'
    'src/gui/gui.cpp|#include <QtWidgets>|src/gui/gui.cpp:1: #include <QtWidgets>: gui may not use QtWidgets'
    'src/gui/gui.cpp|#  include <qwidget.h>|src/gui/gui.cpp:1: #include <qwidget.h>: gui may not use QtWidgets'
    'src/base/base.cpp|#include <QString>|src/base/base.cpp:1: #include <QString>: base may not use QtCore'
    'src/gui/gui.cpp|#include "../cli/cli.h"|src/gui/gui.cpp:1: #include "../cli/cli.h" climbs out of its folder; name the header by its library'
    'src/gui/gui.cpp|#include "gui/../cli/cli.h"|src/gui/gui.cpp:1: #include "gui/../cli/cli.h" climbs out of its folder; name the header by its library'
    'src/cli/cli.cpp|#include "gui/gui_switch.h"|'
    'src/cli/cli.cpp|#include "gui/gui.h"|src/cli/cli.cpp:1: #include "gui/gui.h": cli may not use gui'
    'src/cli/cli.cpp|#include "cli/more.h"|src/cli/cli.cpp:1: #include "cli/more.h": cli may not use cli_more, which holds it'
    'src/cli/more.cpp|#include "gui/gui.h"|'
    'src/cli/more.cpp|#include <QImage>|src/cli/more.cpp:1: #include <QImage>: cli_more may not use QtGui'
    'tests/base/base_test.cpp|#include "base/base.h"|'
    'tests/base/base_test.cpp|#include <gtest/gtest.h>|'
    'tests/base/base_test.cpp|#include "gui/gui.h"|tests/base/base_test.cpp:1: #include "gui/gui.h": base_tests may not use gui'
    'tests/base/base_test.cpp|#include <QImage>|tests/base/base_test.cpp:1: #include <QImage>: base_tests may not use QtGui'
    'tests/base/fixture.h|#include "gui/gui.h"|tests/base/fixture.h:1: #include "gui/gui.h": base_tests may not use gui'
    'src/base/base.cpp|#include "base/missing.h"|src/base/base.cpp:1: #include "base/missing.h" names no header of this tree'
    'src/base/base.cpp|#include <zlib.h>|src/base/base.cpp:1: #include <zlib.h>: base does not link zlib'
)

# target line added to targets.txt (TAB-separated fields, written with |) | the fault reported
targets=(
    'gui|STATIC_LIBRARY|src/gui|gui.cpp|base;cli|base;cli|README.md: gui links cli, which its "may use" does not name'
    'base|STATIC_LIBRARY|src/base|base.cpp|Qt6::Core||README.md: base links Qt6::Core, which its "may use" does not name'
    'world|STATIC_LIBRARY|src/world|world.cpp|base|base|README.md: the library world (src/world) has no row in the Code table'
    'more|STATIC_LIBRARY|tests/base|more.cpp|base|base|the library folders src/base and tests/base are all included as "base/..."'
)

failures=0
run_case() {
    local tree=$1 expected=$2 name=$3 output status=0
    output=$(python3 "$checker" --source "$tree" --targets "$tree/targets.txt" \
        --qt-headers "$tree/qt") || status=$?
    if [ -z "$expected" ]; then
        if [ "$status" -ne 0 ] || [ -n "$output" ]; then
            echo "FAILED: $name: expected no fault, got (status $status):"
            echo "$output"
            failures=$((failures + 1))
        fi
    elif [ "$status" -ne 1 ] || [ "$(head -n 1 <<<"$output")" != "layers: $expected" ] ||
        [ "$(wc -l <<<"$output")" -ne 2 ]; then
        echo "FAILED: $name: expected \"layers: $expected\", got (status $status):"
        echo "$output"
        failures=$((failures + 1))
    fi
}

make_tree "$work/clean"
run_case "$work/clean" "" "the tree as it is"

n=0
for entry in "${includes[@]}"; do
    IFS='|' read -r file line expected <<<"$entry"
    n=$((n + 1))
    tree=$work/include$n
    make_tree "$tree"
    echo "$line" >"$tree/$file"
    run_case "$tree" "$expected" "$file: $line"
done

for entry in "${targets[@]}"; do
    IFS='|' read -r name kind folder sources links public expected <<<"$entry"
    n=$((n + 1))
    tree=$work/target$n
    make_tree "$tree"
    mkdir -p "$tree/$folder"
    # A later line of a name replaces the earlier one.
    grep -v "^$name"$'\t' "$tree/targets.txt" >"$tree/targets.new" || true
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$kind" "$tree/$folder" "$sources" "$links" \
        "$public" >>"$tree/targets.new"
    mv "$tree/targets.new" "$tree/targets.txt"
    run_case "$tree" "$expected" "target $name linking $links"
done

echo "layers: $n cases, $failures failed"
[ "$failures" -eq 0 ]
