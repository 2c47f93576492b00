# The package check's checks of how the product was built, sourced by check-package.sh (which
# sets build, scratch, source, cmake, generator, preload, cpack, deb, root, binary and module, and
# fail):
# the hardening of the unpacked program, and a second build in other folders to the same bytes.

# What DEB_BUILD_MAINT_OPTIONS=hardening=+all adds over hardening=-all to dpkg-buildflags' VAR,
# one flag a line: the release's own hardening, which cmake/Hardening.cmake takes the same way.
hardening_flags() {
  comm -23 <(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" | tr ' ' '\n' | sort -u) \
    <(DEB_BUILD_MAINT_OPTIONS=hardening=-all dpkg-buildflags --get "$1" | tr ' ' '\n' | sort -u) |
    sed '/^$/d'
}

# Every object was compiled with the flags $1 (one a line), as the build's commands say (blhc's
# check of a build log): the program shows only the protections that left a trace in its code.
check_compile_commands() {
  local commands=$build/compile_commands.json flag unhardened
  [ -s "$commands" ] || fail "no $commands to check the compile commands in"
  while read -r flag; do
    unhardened=$(grep '"command":' "$commands" | grep -cvF -- " $flag ") || true
    [ "$unhardened" -eq 0 ] ||
      fail "$unhardened compile commands in $commands lack $flag, for one: $(grep '"command":' "$commands" | grep -vF -- " $flag " | head -n1)"
  done <<<"$1"
}

# Every object of the build carries x86's IBT and SHSTK marking, as -fcf-protection makes it.
check_control_flow_objects() {
  local unmarked
  unmarked=$(sed -nE 's/.* -o ([^ ]+\.o) -c .*/\1/p' "$build/compile_commands.json" |
    while read -r object; do
      readelf -n "$build/$object" | grep -q 'x86 feature: IBT, SHSTK' || echo "$object"
    done)
  [ -z "$unmarked" ] || fail "objects without -fcf-protection's marking: $(head -n3 <<<"$unmarked")"
}

# hardening-check's options for the control-flow checks, given the compile flags $1. A linked
# program carries the IBT and SHSTK marking only when every object in it does; on Debian 13 the C
# library's start files (Scrt1.o, crti.o, crtn.o) carry none, so no program linked there does,
# however it was compiled: there the build's own objects are checked instead.
control_flow_options() {
  local start
  start=$(c++ -print-file-name=Scrt1.o)
  if ! grep -q -- '^-fcf-protection' <<<"$1"; then
    echo --nocfprotection
  elif ! readelf -n "$start" | grep -q 'x86 feature: IBT, SHSTK'; then
    echo "control-flow marking: not in the C library's $start, so not in the program" >&2
    echo --nocfprotection
  fi
  # Arm64's counterpart, which Debian 13's hardening-check asks for on every architecture.
  if ! grep -q -- '^-mbranch-protection' <<<"$1" && grep -q -- --nobranchprotection <<<"$(hardening-check --help)"; then
    echo --nobranchprotection
  fi
}

check_hardening() {
  local compile link options
  compile=$({ hardening_flags CPPFLAGS && hardening_flags CXXFLAGS; } | sort -u)
  link=$(hardening_flags LDFLAGS)
  [ -n "$compile" ] && [ -n "$link" ] || fail "dpkg-buildflags gives no hardening flags"
  echo "this release's hardening:" $compile $link
  check_compile_commands "$compile"
  if grep -q -- '^-fcf-protection' <<<"$compile"; then check_control_flow_objects; fi

  # The unpacked program: PIE, stack protector, fortified calls, RELRO, immediate binding, and
  # control-flow protection where the release's flags ask for it and its start files allow it.
  # Its request module the same (a shared object: position-independent by its kind), but for
  # fortify: none of its calls has a size the compiler knows, so none became a checked one (its
  # compile commands carry the flag, checked above).
  mapfile -t options < <(control_flow_options "$compile")
  if ! hardening-check --verbose --nofortify "${options[@]}" "$module" >"$scratch/hardening.txt" 2>&1; then
    cat "$scratch/hardening.txt" >&2
    fail "hardening-check finds the unpacked request module unhardened"
  fi
  cat "$scratch/hardening.txt"
  if ! hardening-check --verbose "${options[@]}" "$binary" >"$scratch/hardening.txt" 2>&1; then
    cat "$scratch/hardening.txt" >&2
    fail "hardening-check finds the unpacked program unhardened"
  fi
  cat "$scratch/hardening.txt"
  # The program copies with memcpy and memmove (unprotected: listed above), some with a size the
  # compiler knows: fortified, those calls become __memcpy_chk. "unknown, no protectable libc
  # functions used" would mean those calls are gone, not that fortify works.
  grep -q '^ Fortify Source functions: yes' "$scratch/hardening.txt" ||
    fail "no fortified C library call in the unpacked program"
  # Stack-clash probes go only into functions with a frame over a page or of a size known only at
  # run time; without such a function hardening-check says "unknown" (Debian 13's build does), so
  # the compile commands above are the check.
}

# Copies the source as the build sees it to $1: with git, the files it tracks and those it does
# not ignore (so that uncommitted changes count); without, all but .git and the build folders.
copy_source() {
  mkdir -p "$1"
  if git -C "$source" ls-files -z --cached --others --exclude-standard >"$scratch/source-files" 2>/dev/null; then
    tar -C "$source" --null -T "$scratch/source-files" --ignore-failed-read -cf - 2>/dev/null | tar -C "$1" -xf -
  else
    tar -C "$source" --exclude=./.git --exclude='./build*' --exclude="./$(realpath --relative-to="$source" "$build")" \
      -cf - . | tar -C "$1" -xf -
  fi
}

# The folder that holds both $1 and $2.
common_folder() {
  local folder=$1
  while [ "$folder" != / ] && [ "${2#"$folder"/}" = "$2" ] && [ "$2" != "$folder" ]; do
    folder=$(dirname "$folder")
  done
  echo "$folder"
}

# The product alone (the program and the package's generated documents) built again with the
# first build's settings, from a copy of the source in another folder, into another folder, with
# the same SOURCE_DATE_EPOCH; its package must be the first's, byte for byte. The two folders lie
# to each other as the first build's do (build/test inside the source, say): the generated code
# reaches the sources by a relative path, and that path is in the debug information.
check_reproducible() {
  local again=$scratch/again first_source first_build common src bld jobs debs
  first_source=$(realpath "$source") first_build=$(realpath "$build")
  common=$(common_folder "$first_source" "$first_build")
  src=$again/tree${first_source#"$common"} bld=$again/tree${first_build#"$common"}
  copy_source "$src"
  # At most six cores: the rest of the test suite runs meanwhile.
  jobs=$(nproc)
  [ "$jobs" -le 6 ] || jobs=6
  # Without the install's dependency on all targets, cpack packs what was built here.
  if ! "$cmake" -S "$src" -B "$bld" -G "$generator" -C "$preload" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$again/configure.log" 2>&1 ||
    ! "$cmake" --build "$bld" -j "$jobs" --target zorvane zorvane_request_module zorvane_package_docs \
      >"$again/build.log" 2>&1 ||
    ! "$cpack" -G DEB --config "$bld/CPackConfig.cmake" -B "$again/out" \
      >"$again/cpack.log" 2>&1; then
    tail -n 40 "$again"/*.log >&2
    fail "the second build failed"
  fi
  shopt -s nullglob
  debs=("$again"/out/*.deb)
  shopt -u nullglob
  [ ${#debs[@]} -eq 1 ] || fail "expected one .deb from the second build, cpack made ${#debs[@]}"
  if cmp "$deb" "${debs[0]}"; then
    echo "same bytes from both builds (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):" \
      "$(sha256sum "$deb" | cut -d' ' -f1) $(basename "$deb")"
    return
  fi
  dpkg-deb -x "${debs[0]}" "$again/root"
  diff -r "$root" "$again/root" >&2 || true
  readelf -n "$binary" "$again/root/usr/bin/zorvane" | grep -E '^File:|Build ID' >&2 || true
  fail "the second build's package differs from the first's"
}
