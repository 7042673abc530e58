#!/usr/bin/env bash
# Starts a local game in a scratch folder with a sample door configuration.
set -eu
bin="$(cd "$(dirname "$0")/.." && pwd)/build/bin"
dir="${VELLORA_PLAY_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build/play}"
mkdir -p "$dir"
cd "$dir"
if [ ! -f door.cfg ]; then
  printf 'GAP\r\n%s/\r\nThe Velvet Lounge BBS\r\nSam Sysop\r\n0\r\n' "$dir" > door.cfg
fi
exec "$bin/vellora" door.cfg /L "$@"
