#!/usr/bin/env bash
# Writes the user's guide that the package installs, from README.md: its opening paragraph,
# the paragraph on the workspace, and the sections a user of the installed program needs,
# so the two never tell different things. What only a source checkout has (the build tree, the
# tests' files, the benchmarks) is marked in README.md as <!-- source-only --> ... <!--
# /source-only --> and left out here; the installed paths are named in the text itself.
#
#   user_guide.sh README.md > user-guide.md
set -euo pipefail

awk '
    BEGIN {
        n = split("On the desktop|Using the editor|Loading the location script into MariaDB|" \
                  "Command line|From map to game|Working in Tiled|Editing in Tiled|The land tile set", names, "|")
        for (i = 1; i <= n; i++) wanted[names[i]] = 1
        print "# MapEditor: user guide"
        print ""
    }
    # The opening paragraph, up to the first blank line after it.
    NR > 1 && !opened { if ($0 == "") { if (seen) { opened = 1; print "" } } else { seen = 1; print }; next }
    /^## / { section = substr($0, 4); keep = section in wanted; paragraph = 0 }
    # In "Install", the paragraph on the workspace alone.
    section == "Install" {
        if ($0 ~ /^\*\*Where maps and scripts go\.\*\*/) paragraph = 1
        else if ($0 == "" && paragraph) { paragraph = 0; print "" }
        if (paragraph) print
        next
    }
    keep { print }
' "$1" | perl -0pe 's/<!--\s*source-only\s*-->.*?<!--\s*\/source-only\s*-->//gs'

