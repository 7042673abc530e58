#!/bin/bash
# Several machines on one shared directory, for real: builds a GlusterFS volume on this machine (its
# own glusterd, one brick), mounts it twice through FUSE as two machines would, runs nodes of the door
# on each mount at once while the sysop's tools work from one mount on the other's nodes, and checks
# the books (build/bin/cluster_books). Everything it made is taken down again however it ends. Needs
# root, /dev/fuse and Debian's glusterfs-server and glusterfs-client.
#
#   scripts/test-cluster.sh [BUILD_DIR]
#   CLUSTER_SETTINGS=safe      the volume options and mount options the README gives (the default)
#   CLUSTER_SETTINGS=defaults  GlusterFS as installed: shows what its caches do to the books
#   CLUSTER_CACHES_OFF="..."   the client caches to turn off (volume options), replacing the setting's
#   CLUSTER_MOUNT_OPTIONS=...  the FUSE mount options, replacing the setting's
#   CLUSTER_TIMEOUT=900        seconds the nodes' run may take before it counts as failed
#   CLUSTER_KEEP=1             keeps the logs and the brick in the scratch directory
set -u

build=${1:-build}
settings=${CLUSTER_SETTINGS:-safe}
limit=${CLUSTER_TIMEOUT:-900}  # seconds for the nodes' whole run

say() { echo "test-cluster: $*"; }
# A process that runs (a zombie left for its parent to reap does not).
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}
fail() { say "$*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || fail "needs root (glusterd and FUSE mounts)"
[ -c /dev/fuse ] || fail "no /dev/fuse"
missing=()
for pkg in glusterfs-server glusterfs-client fuse3; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  { apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null; } || fail "cannot install ${missing[*]}"
fi
for tool in glusterd gluster mount.glusterfs timeout; do
  command -v "$tool" >/dev/null || fail "no $tool"
done
books=$build/bin/cluster_books
[ -x "$books" ] && [ -x "$build/bin/vellora" ] || fail "no $books or $build/bin/vellora: run make build first"
books=$(realpath "$books")
case $settings in safe|defaults) ;; *) fail "CLUSTER_SETTINGS is safe or defaults, not $settings" ;; esac
# One glusterd per machine: one that is already running belongs to someone else.
if ps -C glusterd -o stat= | grep -qv '^Z' || (exec 3<>/dev/tcp/127.0.0.1/24007) 2>/dev/null; then
  fail "a glusterd is already running here (port 24007); this test starts and stops its own"
fi
# Gluster refuses loopback addresses for a brick: the machine's own first address serves.
host=$(hostname -I 2>/dev/null | tr ' ' '\n' | grep -v '^127\.' | grep -v ':' | head -1)
[ -n "$host" ] || fail "no non-loopback IPv4 address for the brick"

volume=vellora-books-$$
scratch= brick= mnt_a= mnt_b=
run_before=$(ls -A /var/run/gluster 2>/dev/null)
glusterd_started=
glusterd_pid=
books_pid=

g() { timeout -k 5 60 gluster --mode=script "$@"; }

# The glusterd this run started: from its pid file, which it writes once it runs as a daemon (a
# signal may have come between its start and the read below).
our_glusterd() {
  [ -n "$glusterd_pid" ] && return 0
  [ -n "$glusterd_started" ] || return 1
  for _ in $(seq 50); do
    [ -s "$scratch/glusterd.pid" ] && break
    sleep 0.1
  done
  glusterd_pid=$(cat "$scratch/glusterd.pid" 2>/dev/null)
  [ -n "$glusterd_pid" ]
}

# A mount in the table: mountpoint alone misses one whose volume has stopped (its stat fails with
# "Transport endpoint is not connected"), and that one must go too.
mounted() {
  mountpoint -q "$1" 2>/dev/null || awk -v m="$1" '$2 == m { found = 1 } END { exit !found }' /proc/self/mounts
}

cleanup() {
  if [ -n "$books_pid" ]; then
    kill "$books_pid" 2>/dev/null  # timeout passes it on to the nodes' driver
    wait "$books_pid" 2>/dev/null
  fi
  # The nodes leave once their driver is gone; until they have, a mount is busy.
  for m in "$mnt_a" "$mnt_b"; do
    [ -n "$m" ] || continue
    for _ in $(seq 20); do
      mounted "$m" || break
      timeout -k 5 30 umount "$m" 2>/dev/null && break
      sleep 0.5
    done
    mounted "$m" && umount -l "$m"
  done
  if our_glusterd; then
    if g volume info "$volume" >/dev/null 2>&1; then
      g volume stop "$volume" force >/dev/null 2>&1
      g volume delete "$volume" >/dev/null 2>&1
    fi
    # The brick process, should the stop have failed.
    for pidfile in /var/run/gluster/vols/"$volume"/*.pid; do
      [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
    done
    kill "$glusterd_pid" 2>/dev/null
    for _ in $(seq 50); do alive "$glusterd_pid" || break; sleep 0.1; done
    alive "$glusterd_pid" && kill -9 "$glusterd_pid" 2>/dev/null
  fi
  if [ -n "$glusterd_started" ]; then
    # The brick's log, named by glusterd for the brick's path, and what this run left in glusterd's
    # run directory (its sockets, the volume's pid files).
    brick_log=${brick#/}
    rm -f "/var/log/glusterfs/bricks/${brick_log//\//-}.log"
    for entry in $(ls -A /var/run/gluster 2>/dev/null); do
      grep -qxF "$entry" <<<"$run_before" || rm -rf "/var/run/gluster/$entry"
    done
  fi
  [ -n "$scratch" ] || return 0
  if [ "${CLUSTER_KEEP:-}" = 1 ]; then
    say "kept $scratch"
  else
    rm -rf "$scratch"
  fi
}

# The one way out. Once it has begun it runs to its end: a CI cancel sends its signal to the whole
# process group and often more than once, so further signals are ignored from here on (by the
# commands the cleanup runs too: they inherit it), and a reader gone from the output stops nothing.
finish() {
  trap '' INT TERM HUP PIPE
  trap - EXIT
  cleanup
  exit "$1"
}
trap 'finish $?' EXIT
trap 'finish 130' INT TERM HUP

scratch=$(mktemp -d /tmp/vellora-cluster.XXXXXX) || fail "cannot make a scratch directory"
brick=$scratch/brick
mnt_a=$scratch/machine-a
mnt_b=$scratch/machine-b
mkdir -p "$scratch/glusterd" "$scratch/log" "$brick" "$mnt_a" "$mnt_b"

say "glusterd on $host, scratch $scratch"
glusterd_started=1
glusterd -p "$scratch/glusterd.pid" -l "$scratch/log/glusterd.log" \
  --xlator-option "management.working-directory=$scratch/glusterd" || fail "glusterd did not start"
for _ in $(seq 100); do [ -s "$scratch/glusterd.pid" ] && break; sleep 0.1; done
glusterd_pid=$(cat "$scratch/glusterd.pid" 2>/dev/null)
[ -n "$glusterd_pid" ] || fail "glusterd wrote no pid file"
for _ in $(seq 100); do g volume list >/dev/null 2>&1 && break; sleep 0.2; done

# The brick lies on the root file system, which Gluster accepts only when forced.
g volume create "$volume" "$host:$brick" force || fail "volume create failed"
caches_off= mount_opts=
if [ "$settings" = safe ]; then
  # Every client-side cache off: each read goes to the brick and sees the last write under the lock.
  caches_off="performance.write-behind performance.quick-read performance.open-behind
              performance.stat-prefetch performance.io-cache performance.read-ahead
              performance.readdir-ahead performance.nl-cache"
  mount_opts=direct-io-mode=enable,attribute-timeout=0,entry-timeout=0
fi
caches_off=${CLUSTER_CACHES_OFF-$caches_off}
mount_opts=${CLUSTER_MOUNT_OPTIONS-$mount_opts}
for option in $caches_off; do
  g volume set "$volume" "$option" off >/dev/null || fail "volume set $option off failed"
done
g volume start "$volume" || fail "volume start failed"
g volume info "$volume" | sed -n '/Options Reconfigured/,$p'

for m in a b; do
  timeout -k 5 60 mount -t glusterfs -o "${mount_opts:+$mount_opts,}log-file=$scratch/log/mount-$m.log" \
    "$host:/$volume" "$scratch/machine-$m" || fail "mount of machine $m failed"
done
say "mounted twice with options: ${mount_opts:-(none)}"
mkdir "$mnt_a/game" || fail "cannot make the game directory on the volume"
for _ in $(seq 50); do [ -d "$mnt_b/game" ] && break; sleep 0.1; done
[ -d "$mnt_b/game" ] || fail "the game directory made on machine A is not seen on machine B"

say "running the nodes ($settings settings)"
# In the background, so a signal to this script is served at once (its trap ends the run and cleans up).
mkdir -p "$scratch/tmp"  # the nodes' drop directories, gone with the scratch directory
TMPDIR=$scratch/tmp VELLORA_CLUSTER_MOUNTS="$mnt_a/game:$mnt_b/game" VELLORA_CLUSTER_STORE="$brick/game" \
  timeout --kill-after=10 "$limit" "$books" --gtest_color=no &
books_pid=$!
wait "$books_pid"
rc=$?
books_pid=
[ $rc = 124 ] && say "the nodes did not finish within $limit s"
[ $rc = 0 ] && say "books exact ($settings settings)" || say "books NOT exact ($settings settings)"
exit $rc
