#!/usr/bin/env bash
# The user guide that the package installs, as the build writes it from README.md: it names the
# installed places of what it points at, each one a file or directory the installation holds,
# and nothing that only a source checkout has (the build tree, the tests' files, the
# benchmarks, the scripts).
#
#   user_guide_test.sh GUIDE BUILD_TREE
set -euo pipefail

guide=$1
build_tree=$2
stage=$(mktemp -d "${TMPDIR:-/tmp}/user_guide_test.XXXXXX")
trap 'rm -rf "$stage"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The installation, staged as a package would be.
DESTDIR=$stage cmake --install "$build_tree" --prefix /usr >/dev/null

grep -qF '/usr/share/doc/mapeditor/zandrel_locations.sql' "$guide" ||
    fail "the guide does not name the installed table's CREATE TABLE"
! grep -n 'source-only' "$guide" || fail "a mark of README's source-only text is left in the guide"
# A path of the source tree: a folder of the checkout at the start of a path, in code quotes or
# a link.
source_paths=$(grep -noE '[`(/[ ](build|build-package|tests|bench|scripts|src|packaging|tiles|docs|\.ci)/[^` )]*' "$guide" |
    grep -v ':/usr/\|:/etc/' || true)
[ -z "$source_paths" ] || fail "the guide names places of the source tree:"$'\n'"$source_paths"
while read -r path; do
    path=${path%.}
    [ -e "$stage$path" ] || fail "the guide names $path, which the installation does not hold"
done < <(grep -oE '/usr/[A-Za-z0-9_./-]*' "$guide" | sort -u)

[ "$failures" -eq 0 ] || exit 1
echo "user guide test passed"
