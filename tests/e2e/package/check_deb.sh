#!/usr/bin/env bash
# Builds the Debian package from the build tree given, then checks it as a sysop and a Debian
# maintainer would meet it: lintian finds no error and no warning; the control fields; the files
# it holds (the three programs, their pages, the copyright file, the changelog, the README, the
# board recipes and their examples, nothing else);
# programs linked against the shared libraries, position-independent and stripped; and, unpacked
# into an empty root, programs that answer --version and pages that man renders without a warning.
set -euo pipefail
build=${1:?usage: check_deb.sh BUILD_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/vl_deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

programs=(vellora vellconv vellupgrade)

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "FAIL: expected one package, found ${#debs[@]}" >&2
  ls -l "$work/out" >&2
  exit 1
fi
deb=${debs[0]}

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vellora ] || fail "Package is '$(field Package)'"
[[ "$(field Version)" =~ ^[0-9]+\.[0-9]+ ]] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# vellconv and vellupgrade use the shared C library, so the package must say so.
[[ "$(field Depends)" == *libc6* ]] || fail "Depends is '$(field Depends)', without libc6"
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"
# Debian's games section is for packages with programs in /usr/games.
[ "$(field Section)" != games ] || fail "Section is games, with no program in /usr/games"

# Lintian as Debian's archive runs it, and more: errors and warnings fail; the rest is shown.
if command -v lintian >/dev/null; then
  lintian -I -E --pedantic --tag-display-limit 0 "$deb" >"$work/lintian" 2>"$work/lintian.err" || true
  grep -v 'running with root privileges' "$work/lintian.err" >&2 || true
  if grep -q '^[EW]: ' "$work/lintian"; then
    fail "lintian: $(grep '^[EW]: ' "$work/lintian")"
  fi
  grep -v '^[EW]: ' "$work/lintian" >&2 || true
else
  fail "lintian is not installed (scripts/ensure-deps.sh installs it)"
fi

# Contents: exactly these files, owned by root, the programs executable by all.
expected=()
for p in "${programs[@]}"; do expected+=("./usr/bin/$p" "./usr/share/man/man1/$p.1.gz"); done
expected+=(./usr/share/doc/vellora/copyright ./usr/share/doc/vellora/changelog.gz)
# What a sysop needs with no source at hand: the README, the board recipes and their examples.
doc_examples=(door.cfg door32.cfg vellora-door vellora-login)
expected+=(./usr/share/doc/vellora/README.md.gz ./usr/share/doc/vellora/boards.md.gz)
for e in "${doc_examples[@]}"; do expected+=("./usr/share/doc/vellora/examples/$e"); done
dpkg-deb -c "$deb" >"$work/contents"
while read -r mode owner _size _date _time path _rest; do
  case "$mode" in
    d*) continue ;;
    -*) ;;
    *) fail "$path is not a plain file ($mode)"; continue ;;
  esac
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
  known=false
  for e in "${expected[@]}"; do [ "$e" = "$path" ] && known=true; done
  $known || fail "unexpected file $path"
  case "$path" in
    ./usr/bin/* | ./usr/share/doc/vellora/examples/vellora-*) [ "$mode" = -rwxr-xr-x ] || fail "$path has mode $mode" ;;
    *) [ "$mode" = -rw-r--r-- ] || fail "$path has mode $mode" ;;
  esac
done <"$work/contents"
for e in "${expected[@]}"; do
  awk '{print $6}' "$work/contents" | grep -qxF "$e" || fail "missing $e"
done

# Unpacked into an empty root: the programs run, and asking what they are touches no file.
root="$work/root"
dpkg-deb -x "$deb" "$root"

# The changelog's newest entry is this version.
top=$(gzip -dc "$root/usr/share/doc/vellora/changelog.gz" 2>/dev/null | head -n 1 || true)
[[ "$top" == "vellora ($(field Version)) "* ]] || fail "the changelog starts '$top', not version $(field Version)"

# The documents are the source's, whole, and the recipes they name are there.
for d in README.md:README.md.gz doc/boards.md:boards.md.gz; do
  src=${d%%:*}
  gzip -dc "$root/usr/share/doc/vellora/${d##*:}" 2>/dev/null | cmp -s - "$(dirname "$0")/../../../$src" ||
    fail "${d##*:} is not $src"
done
for e in "${doc_examples[@]}"; do
  cmp -s "$root/usr/share/doc/vellora/examples/$e" "$(dirname "$0")/../../../doc/examples/$e" ||
    fail "examples/$e is not doc/examples/$e"
done
grep -q "examples/vellora-login" <(gzip -dc "$root/usr/share/doc/vellora/boards.md.gz") ||
  fail "boards.md does not name the inetd login script it ships"

# Each program: dynamically linked, position-independent, bound at start under read-only
# relocations, with no symbol table left.
for p in "${programs[@]}"; do
  bin="$root/usr/bin/$p"
  [ -f "$bin" ] || continue
  readelf -h "$bin" | grep -q 'Type: *DYN' || fail "$p is not position-independent"
  readelf -l "$bin" | grep -q 'INTERP' || fail "$p is statically linked"
  readelf -l "$bin" | grep -q 'GNU_RELRO' || fail "$p has no read-only relocations"
  readelf -d "$bin" | grep -q 'BIND_NOW\|FLAGS.*NOW' || fail "$p is not bound at start"
  ! readelf -S "$bin" | grep -q '\.symtab' || fail "$p is not stripped"
done
mkdir "$work/empty"
for p in "${programs[@]}"; do
  bin="$root/usr/bin/$p"
  [ -x "$bin" ] || { fail "$bin is not there"; continue; }
  for opt in --version --help; do
    if ! out=$(cd "$work/empty" && "$bin" "$opt" </dev/null 2>&1); then
      fail "$p $opt exited with an error: $out"
    fi
    [ "$opt" = --version ] && ! [[ "$out" =~ ^$p\ [0-9]+\.[0-9]+$ ]] && fail "$p --version printed '$out'"
    [ "$opt" = --help ] && ! [[ "$out" == Usage:\ $p* ]] && fail "$p --help printed '$out'"
  done
  if [ -n "$(ls -A "$work/empty")" ]; then
    fail "$p --version/--help left files: $(ls -A "$work/empty")"
    rm -rf "${work:?}/empty/"*
  fi
done

# The pages render at 80 columns without a single warning, and name their program.
for p in "${programs[@]}"; do
  page="$root/usr/share/man/man1/$p.1.gz"
  [ -f "$page" ] || continue
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $p.1.gz failed"
  [ -z "$warnings" ] || fail "man warns about $p.1.gz: $warnings"
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  grep -q "^NAME" <<<"$text" || fail "$p.1.gz has no NAME section"
  grep -q "^ *$p - " <<<"$text" || fail "$p.1.gz does not name $p"
  for section in EXAMPLES "SEE ALSO"; do
    grep -q "^$section" <<<"$text" || fail "$p.1.gz has no $section section"
  done
  wide=$(awk 'length > 80' <<<"$text")
  [ -z "$wide" ] || fail "$p.1.gz has lines wider than 80 columns: $wide"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed for $deb" >&2
  exit 1
fi
echo "package $(basename "$deb") checked"
