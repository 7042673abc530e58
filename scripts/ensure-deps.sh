#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# As root it runs apt-get (update once, then install -y); otherwise it names what to install.
# With --fuzz it adds clang and the sanitizer runtime that belongs to that clang's version.
set -eu
need=(cmake make g++ gzip pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
      dpkg-dev man-db groff-base python3 libtelnet-dev zlib1g-dev inetutils-telnet inetutils-telnetd
      inetutils-inetd lintian)
fuzz=false
[ "${1:-}" = "--fuzz" ] && fuzz=true && need+=(clang)

updated=false
# Installs (or names) whichever of the given packages is not installed yet.
ensure() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! $updated; then
      apt-get update -qq
      updated=true
    fi
    apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

ensure "${need[@]}"
$fuzz || exit 0

# libFuzzer and the sanitizers live in libclang-rt-N-dev, N the major version of the clang
# that compiles (clang-14 wants libclang-rt-14-dev, clang-16 libclang-rt-16-dev).
version=$(clang -dumpversion 2>/dev/null || true)
major=${version%%.*}
case "$major" in
  '' | *[!0-9]*)
    echo "Cannot tell the version of clang (clang -dumpversion gave '$version')" >&2
    exit 1
    ;;
esac
ensure "libclang-rt-$major-dev"
