#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree and checks it the way a Debian
# system meets it: the control fields, lintian, the unpacked files, the desktop entry and the
# AppStream data, and the unpacked program itself, started on a private desktop and closed
# through the window manager like a user's Alt+F4; its hardening; and that a second build of the
# product in other folders gives the same bytes.
#   check-package.sh BUILD_DIR SCRATCH_DIR SOURCE_DIR DEB_VERSION APP_ID [CPACK [CMAKE GENERATOR
#                    PRELOAD]]
# PRELOAD: a cmake -C file with BUILD_DIR's settings, for the second build.
set -euo pipefail

build=$1 scratch=$2 source=$3 version=$4 appid=$5 cpack=${6:-cpack}
cmake=${7:-cmake} generator=${8:-Ninja} preload=${9:-$build/tests/package/second-build.cmake}
upstream=${version%-*}
arch=$(dpkg --print-architecture)
icon_sizes=(32 48 64 128 256)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "--- $*"; }
# check_hardening, check_reproducible
. "$(dirname "${BASH_SOURCE[0]}")/build-checks.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
# One time for both builds' packages: the last commit's, as a release would take it.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 1700000000)}
export SOURCE_DATE_EPOCH

step "cpack"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack could not build the package"
fi
shopt -s nullglob
debs=("$scratch"/out/*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb, cpack made ${#debs[@]}"
deb=${debs[0]}
[ "$(basename "$deb")" = "zorvane_${version}_${arch}.deb" ] ||
  fail "package file is $(basename "$deb"), expected zorvane_${version}_${arch}.deb"

step "control fields"
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local got
  got=$(field "$1")
  [ "$got" = "$2" ] || fail "control field $1 is '$got', expected '$2'"
}
expect_field Package zorvane
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section net
expect_field Priority optional
field Maintainer | grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "malformed Maintainer: $(field Maintainer)"
[ -n "$(field Description | sed -n 2p)" ] || fail "Description has no extended text"

# Every alternative of every Depends entry, one package name a line.
field Depends | tr ',|' '\n\n' | sed -E 's/^ +//; s/[ :(].*//' | sed '/^$/d' | sort -u >"$scratch/depends"
# Every name of the run list, as this release names it: the libraries through dpkg-shlibdeps,
# so a library's name in the list that is not its real package's shows here.
run_list=$("$source/scripts/package-names" run) || fail "no run list for this release"
for package in $run_list; do
  grep -qx "$package" "$scratch/depends" || fail "Depends lacks $package: $(field Depends)"
done

step "apt can install it"
# A simulation: resolves the Depends against this system's packages, installs nothing.
if ! apt-get install -s -q "$(realpath "$deb")" >"$scratch/apt.txt" 2>&1 ||
  ! grep -q '^Inst zorvane ' "$scratch/apt.txt"; then
  cat "$scratch/apt.txt" >&2
  fail "apt cannot install the package"
fi

step "lintian"
# Clean means no error and no warning. One tag is Debian's archive's alone: a package's first
# upload there closes the bug that asked for it; this package is made by the project itself.
lintian_rc=0
lintian --fail-on error,warning --display-info --tag-display-limit 0 \
  --suppress-tags initial-upload-closes-no-bugs "$deb" >"$scratch/lintian.txt" 2>&1 || lintian_rc=$?
cat "$scratch/lintian.txt"
if [ $lintian_rc -ne 0 ] || grep -qE '^[EW]:' "$scratch/lintian.txt"; then
  fail "lintian reports errors or warnings (exit code $lintian_rc)"
fi

step "unpacked files"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
{
  echo ./usr/bin/zorvane
  echo "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/zorvane/libzorvane-request.so"
  echo "./usr/share/applications/$appid.desktop"
  echo "./usr/share/metainfo/$appid.metainfo.xml"
  for size in "${icon_sizes[@]}"; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/zorvane.png"; done
  echo ./usr/share/doc/zorvane/copyright
  echo ./usr/share/doc/zorvane/changelog.Debian.gz
  echo ./usr/share/man/man1/zorvane.1.gz
} | sort >"$scratch/files.expected"
(cd "$root" && find . ! -type d | sort) >"$scratch/files.actual"
diff -u "$scratch/files.expected" "$scratch/files.actual" >&2 || fail "the package holds other files than expected"

binary=$root/usr/bin/zorvane
[ -x "$binary" ] || fail "usr/bin/zorvane is not executable"
file -b "$binary" | grep -q '^ELF .*, stripped' || fail "usr/bin/zorvane is not a stripped ELF file: $(file -b "$binary")"
cmp -s "$root/usr/share/doc/zorvane/copyright" "$source/LICENSE" || fail "copyright differs from LICENSE"
zcat "$root/usr/share/doc/zorvane/changelog.Debian.gz" | head -n1 | grep -qF "zorvane ($version) " ||
  fail "the changelog's first entry is not version $version"

for size in "${icon_sizes[@]}"; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/zorvane.png
  file -b "$icon" | grep -qF "PNG image data, $size x $size," || fail "$icon is $(file -b "$icon")"
done
# The program's own icon: 32 x 32 in at most 16 colours.
file -b "$root/usr/share/icons/hicolor/32x32/apps/zorvane.png" | grep -qE ', [124]-bit colormap,' ||
  fail "the 32 x 32 icon is not a 16-colour image"

# The program's request module, which it loads from its own place (libcurl is linked there).
module=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/zorvane/libzorvane-request.so
file -b "$module" | grep -q '^ELF .*shared object.*, stripped' ||
  fail "${module#"$root"/} is not a stripped ELF shared object: $(file -b "$module")"
readelf -d "$binary" | grep -q 'NEEDED.*\[libcurl\.' && fail "usr/bin/zorvane links libcurl itself"

# Each library the binary and its module link directly must come from a package it depends on
# (what shlibdeps is for).
for object in "$binary" "$module"; do
  ldd "$object" >"$scratch/ldd.txt"
  readelf -d "$object" | sed -nE 's/.*\(NEEDED\).*\[(.+)\]$/\1/p' >"$scratch/needed"
  [ -s "$scratch/needed" ] || fail "readelf found no NEEDED entries in ${object#"$root"/}"
  while read -r soname; do
    path=$(awk -v soname="$soname" '$1 == soname && $2 == "=>" { print $3 }' "$scratch/ldd.txt")
    [ -n "$path" ] || fail "$soname does not resolve on this system"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null) ||
      fail "no installed package owns $path"
    owner=${owner%%:*}
    grep -qx "$owner" "$scratch/depends" || fail "$soname comes from $owner, which Depends does not name"
  done <"$scratch/needed"
done

step "hardening"
check_hardening

step "desktop entry"
desktop=$root/usr/share/applications/$appid.desktop
desktop-file-validate "$desktop" >"$scratch/desktop.txt" 2>&1 || {
  cat "$scratch/desktop.txt" >&2
  fail "desktop-file-validate rejects the desktop entry"
}
cat "$scratch/desktop.txt"
grep -qE '(error|warning):' "$scratch/desktop.txt" && fail "desktop-file-validate warns"
key() { sed -nE "s/^$1=(.*)$/\1/p" "$desktop"; }
[ "$(key Name)" = Zorvane ] || fail "desktop Name is '$(key Name)'"
[ "$(key Exec)" = zorvane ] || fail "desktop Exec is '$(key Exec)'"
[ "$(key Icon)" = zorvane ] || fail "desktop Icon is '$(key Icon)'"
[ -n "$(key StartupWMClass)" ] || fail "the desktop entry has no StartupWMClass"
key 'Comment\[zh_CN\]' | grep -qP '\p{Han}' || fail "no Chinese Comment in the desktop entry"
key Categories | tr ';' '\n' | grep -qxE 'Network|AudioVideo' || fail "desktop Categories: $(key Categories)"

step "AppStream"
metainfo=$root/usr/share/metainfo/$appid.metainfo.xml
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli rejects the metainfo file"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"
release=$(sed -nE 's/.*<release version="([^"]+)".*/\1/p' "$metainfo" | head -n1)
[ "$release" = "$upstream" ] || fail "newest metainfo release is '$release', the package is $upstream"

step "start and close the unpacked program"
# A private display, so that no other test's window can take the focus before the Alt+F4.
ZORVANE_BINARY=$binary ZORVANE_RUN_LOG=$scratch/run.log ZORVANE_WM_CLASS=$(key StartupWMClass) \
  "$source/scripts/with-desktop" \
  "$(dirname "${BASH_SOURCE[0]}")/close-by-window-manager.sh" ||
  fail "the unpacked program did not start, show its window and end with exit code 0 on close"

step "reproducible: the product built again from a copy of the source, in other folders"
check_reproducible
echo "PASS"
