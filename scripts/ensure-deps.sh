#!/usr/bin/env bash
# Installs the Debian packages a build needs, when they are missing:
#   ensure-deps.sh play   building the three programs and playing (what a sysop needs; no test
#                         tool and no daemon)
#   ensure-deps.sh deb    that, and what makes the Debian package
#   ensure-deps.sh test   that, and every tool the tests use (the board recipes' test runs the real
#                         inetd and telnetd; the sanitizer build and the fuzzers need clang)
# As root it runs apt-get (update once, then install without the recommended extras). A package
# that brings a daemon is installed without starting it and left disabled, so the machine (which
# may be the sysop's board) runs no service it did not run before. Otherwise it names, in one
# message, every package to install.
set -eu
what=${1:-test}
play=(cmake make g++ gzip libncurses-dev libtelnet-dev zlib1g-dev)
deb=(dpkg-dev)
test=(pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev man-db groff-base python3 lintian
      inetutils-telnet inetutils-telnetd inetutils-inetd clang)
case "$what" in
  play) need=("${play[@]}") ;;
  deb) need=("${play[@]}" "${deb[@]}") ;;
  test) need=("${play[@]}" "${deb[@]}" "${test[@]}") ;;
  *)
    echo "usage: $0 play|deb|test" >&2
    exit 2
    ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# libFuzzer and the sanitizers live in libclang-rt-N-dev, N the major version of the clang that
# compiles (clang-14 wants libclang-rt-14-dev); with no clang yet, the one that goes with Debian's
# clang.
if [ "$what" = test ]; then
  if command -v clang >/dev/null 2>&1; then
    version=$(clang -dumpversion 2>/dev/null || true)
    major=${version%%.*}
    case "$major" in
      '' | *[!0-9]*)
        echo "Cannot tell the version of clang (clang -dumpversion gave '$version')" >&2
        exit 1
        ;;
    esac
    need+=("libclang-rt-$major-dev")
  else
    need+=(libclang-rt-dev)
  fi
fi

missing=()
for pkg in "${need[@]}"; do installed "$pkg" || missing+=("$pkg"); done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

all_installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }

# No service starts while packages are installed (invoke-rc.d and deb-systemd-invoke ask
# policy-rc.d; 101 is "not allowed"); whatever policy was there before is put back.
policy=/usr/sbin/policy-rc.d
saved_policy=
restore_policy() {
  if [ -n "$saved_policy" ]; then
    mv -f "$saved_policy" "$policy"
  else
    rm -f "$policy"
  fi
}
if [ -e "$policy" ]; then
  saved_policy=$(mktemp "$policy.saved.XXXXXX")
  cp -p "$policy" "$saved_policy"
fi
trap restore_policy EXIT
printf '#!/bin/sh\n# scripts/ensure-deps.sh is installing packages: no service is started.\nexit 101\n' >"$policy"
chmod 755 "$policy"

before=$(all_installed)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
restore_policy
trap - EXIT

# The services of every package that came in (those asked for and what they depend on) are left
# disabled, as they would be had they never been installed; an upgrade keeps them so.
for pkg in $(comm -13 <(echo "$before") <(all_installed)); do
  while read -r file; do
    case "$file" in
      /etc/init.d/*)
        [ -f "$file" ] && update-rc.d "${file##*/}" disable >/dev/null 2>&1 || true
        ;;
      /lib/systemd/system/*.service | /lib/systemd/system/*.socket | /lib/systemd/system/*.timer | \
        /usr/lib/systemd/system/*.service | /usr/lib/systemd/system/*.socket | /usr/lib/systemd/system/*.timer)
        # As the package's own scripts would call it (it refuses to run otherwise).
        if command -v deb-systemd-helper >/dev/null 2>&1; then
          DPKG_MAINTSCRIPT_PACKAGE=$pkg DPKG_MAINTSCRIPT_NAME=postinst \
            deb-systemd-helper disable "${file##*/}" >/dev/null 2>&1 || true
        fi
        ;;
    esac
  done < <(dpkg -L "$pkg" 2>/dev/null)
done
