#!/usr/bin/env bash
# The git set-up of the README, tried with the real git: a repository holding two commits of a
# map shows the changed cell as one removed and one added line of "zmap dump".
#
# Usage: git_textconv_test.sh ZMAP
set -euo pipefail
zmap=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/mapeditor-git.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cd "$work"
# Nothing of the user's or the machine's git configuration may take part.
export HOME=$work GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@invalid
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@invalid
git init -q .
echo '*.map diff=zmap' >>.gitattributes
git config diff.zmap.textconv "$zmap dump"

"$zmap" new north.map --name North --width 12
git add .gitattributes north.map
git commit -q -m first
"$zmap" number north.map --start 500
git commit -q -a -m second

git diff HEAD~1 HEAD >diff.txt
grep -qx -- '-3 3 45 1 1 00000000000000.0000000000000000 "Wilderness"' diff.txt \
    || fail "the old line of cell (3, 3) is missing: $(cat diff.txt)"
grep -qx -- '+3 3 45 1 500 00000000000000.0000000000000000 "Wilderness"' diff.txt \
    || fail "the new line of cell (3, 3) is missing: $(cat diff.txt)"
grep -q 'Binary files' diff.txt && fail "git shows the map as a binary file"
# Only changed IDs: every removed or added cell line is one of the numbered cells.
changed=$(grep -c '^[-+][0-9]' diff.txt || true)
numbered=$("$zmap" info north.map | sed -n 's/^locations: //p')
[ "$changed" -eq $((2 * numbered)) ] || fail "$changed changed lines for $numbered locations"
echo PASS
