#!/usr/bin/env bash
# The Debian package used as a user uses it: unpacked with dpkg-deb -x into a temporary root,
# the build tree made unreadable to the test user, then, as that user with an empty HOME
# (unpacked_user.sh): the editor's window with the shipped tiles and its SQL script in the
# workspace, zmap from another directory, the thumbnailer as a file manager runs it, maps given
# on the launcher's command line, the window's icon, the manual pages at 80 columns, the desktop
# entry and the metainfo, a refused workspace on standard error and in a box. Before that, the
# desktop's files: the MIME type compiled into a private database, the user's documents. Also
# checks that no installed program names the build tree.
#
#   package_test.sh PACKAGE_DIR BUILD_TREE
#
# As root the user is nobody, and the build tree is locked for the test's duration (the test
# runs alone); otherwise the test runs as the calling user and the build tree stays readable.
# Permissions are restored and everything the test made is removed however it ends.
set -euo pipefail

package_dir=$1
build_tree=$(realpath "$2")
here=$(dirname "$(realpath "$0")")

deb=$(find "$package_dir" -maxdepth 1 -name 'mapeditor_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no package in $package_dir" >&2; exit 1; }

base=$(mktemp -d "${TMPDIR:-/tmp}/package_test.XXXXXX")
locked_mode=
cleanup() {
    local pid
    for pid in $(cat "$base/work/pids" 2>/dev/null); do
        kill "$pid" 2>/dev/null || true
    done
    if [ -n "$locked_mode" ]; then
        chmod "$locked_mode" "$build_tree"
    fi
    rm -rf "$base"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

root=$base/root
dpkg-deb -x "$deb" "$root"
# An install without recommended packages still gets the font and the toolkit's X11 plugin.
depends=$(dpkg-deb -f "$deb" Depends)
for p in fonts-dejavu-core qt6-qpa-plugins libqt6widgets6; do
    [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends lacks $p: $depends"
done
mkdir -p "$base/home" "$base/work"
cp "$here/unpacked_user.sh" "$here/../window/x_session.sh" "$here/../support/wait_for.sh" \
    "$here/../support/tiled_home.sh" "$base/work/"
chmod 755 "$base"

# --- What needs no user: the files' places, sizes and contents. ---------------------------------
for f in usr/bin/mapeditor usr/bin/zmap usr/lib/mapeditor/MapEditor usr/lib/mapeditor/zmap-qt \
    usr/lib/mapeditor/zmap-db; do
    [ -x "$root/$f" ] || fail "$f is missing or not executable"
done
for f in usr/bin/zmap usr/lib/mapeditor/MapEditor usr/lib/mapeditor/zmap-qt usr/lib/mapeditor/zmap-db; do
    file -b "$root/$f" | grep ', stripped' >/dev/null || fail "$f is not stripped: $(file -b "$root/$f")"
done
for f in "$root"/usr/bin/* "$root"/usr/lib/mapeditor/*; do
    ! grep -qaF "$build_tree" "$f" || fail "${f#"$root"/} names the build tree $build_tree"
done
cmp -s "$root/usr/lib/mapeditor/config.ini" "$root/usr/share/mapeditor/config.ini" ||
    fail "the editor's config.ini is not the tile set's"
tiles=$(sed -n 's/^tiles=//p' "$root/usr/share/mapeditor/config.ini")
for n in $(seq 0 "$tiles"); do
    [ -f "$root/usr/share/mapeditor/land/$n.png" ] || fail "tile $n is missing"
done
# The Tiled extension names no zmap of the build: the installed one finds zmap on PATH.
ext=$root/usr/share/mapeditor/tiled/mapeditor.js
[ -f "$ext" ] || fail "the Tiled extension is missing"
! grep -qaF "$build_tree" "$ext" || fail "the Tiled extension names the build tree $build_tree"
for size in 16 24 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x$size/apps/invalid.mapeditor.MapEditor.png
    file -b "$icon" | grep "PNG image data, $size x $size, 8-bit/color RGBA" >/dev/null ||
        fail "icon of $size: $(file -b "$icon" 2>&1)"
done
[ -f "$root/usr/share/bash-completion/completions/zmap" ] || fail "no completion for zmap"
grep -q '^License: MIT' "$root/usr/share/doc/mapeditor/copyright" || fail "copyright"
zcat "$root/usr/share/doc/mapeditor/changelog.Debian.gz" | sed -n 1p | grep '^mapeditor (' >/dev/null ||
    fail "changelog"

# --- The desktop's files: the entry, the MIME type (compiled as the system would, into a
# directory of the test's own), the thumbnailer, the user's documents. ----------------------
entry=$root/usr/share/applications/invalid.mapeditor.MapEditor.desktop
grep -qx 'Exec=mapeditor %f' "$entry" && grep -qx 'MimeType=application/x-mapeditor-map;' "$entry" &&
    grep -qx 'Categories=Graphics;2DGraphics;Development;' "$entry" || fail "desktop entry: $(cat "$entry")"
grep -q '<mediatype>application/x-mapeditor-map</mediatype>' \
    "$root/usr/share/metainfo/invalid.mapeditor.MapEditor.metainfo.xml" || fail "metainfo lacks the map's type"
mkdir -p "$base/mime/packages"
cp "$root/usr/share/mime/packages/invalid.mapeditor.MapEditor.xml" "$base/mime/packages/"
update-mime-database "$base/mime" >"$base/mime.log" 2>&1 || fail "update-mime-database: $(cat "$base/mime.log")"
grep -qx '50:application/x-mapeditor-map:\*\.map' "$base/mime/globs2" || fail "globs2: $(cat "$base/mime/globs2")"
grep -q 'application/x-mapeditor-map' "$base/mime/types" || fail "the compiled types lack the map's"
[ -f "$root/usr/share/thumbnailers/invalid.mapeditor.MapEditor.thumbnailer" ] || fail "no thumbnailer"
doc=$root/usr/share/doc/mapeditor
grep -q '^CREATE TABLE `zandrel_locations`' "$doc/zandrel_locations.sql" || fail "the table's CREATE TABLE"
for section in 'On the desktop' 'Using the editor' 'Loading the location script into MariaDB' \
    'Command line' 'Working in Tiled'; do
    grep -qx "## $section" "$doc/user-guide.md" || fail "the user guide lacks \"$section\""
done
! grep -q '^## Reliability\|^## Code\|scripts/package' "$doc/user-guide.md" ||
    fail "the user guide holds what only a developer needs"
grep -q '^\*\*Where maps and scripts go\.\*\*' "$doc/user-guide.md" || fail "the user guide lacks the workspace"
[ "$(stat -c %s "$doc/examples/north.map")" -eq 650041 ] || fail "the example map"

# --- The test user. ----------------------------------------------------------------------------
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$base/home" "$base/work"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    # Xvfb makes its socket directory when missing; as nobody it could not in a fresh /tmp.
    if [ ! -d /tmp/.X11-unix ]; then
        mkdir -m 1777 /tmp/.X11-unix
    fi
    locked_mode=$(stat -c %a "$build_tree")
    chmod go-rwx "$build_tree"
    ! "${as_user[@]}" ls "$build_tree" >/dev/null 2>&1 || fail "the build tree is still readable"
else
    echo "not root: the test runs as $(id -un), and the build tree stays readable"
fi

# Only the unpacked programs on PATH besides the system's, no variable of the caller's session.
"${as_user[@]}" env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$base/home" \
    XDG_DATA_DIRS="$root/usr/share:/usr/share" \
    LANG=C.UTF-8 bash "$base/work/unpacked_user.sh" "$root" "$base/work"
echo "package test passed"
