#!/bin/bash
# scripts/test-cluster.sh stopped as a CI cancel stops it: SIGTERM to its whole process group while
# the nodes run, and a second one while it cleans up. Stand-ins take the place of GlusterFS (glusterd
# and the brick are daemons outside the group, as the real ones are; the mounts are marks in a state
# directory), so this runs without FUSE or the packages. Everything the run made must be gone.
#
#   tests/e2e/cluster/cleanup_test.sh SCRIPTS_DIR
set -u
script=$1/test-cluster.sh
skip() { echo "SKIP: $*"; exit 77; }
[ -c /dev/fuse ] || skip "no /dev/fuse (the script checks for it before anything else)"
if ps -C glusterd -o stat= | grep -qv '^Z' || (exec 3<>/dev/tcp/127.0.0.1/24007) 2>/dev/null; then
  skip "a glusterd runs on this machine"
fi

work=$(mktemp -d)
state=$work/state
fake=$work/bin
build=$work/build
mkdir -p "$state/mounts" "$fake" "$build/bin"
trap 'for f in "$state"/*.pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null; done; rm -rf "$work"' EXIT

stub() {  # name, body
  printf '#!/bin/bash\nstate=%q\n%s\n' "$state" "$2" >"$fake/$1"
  chmod +x "$fake/$1"
}
stub id 'echo 0'
stub dpkg-query "echo 'install ok installed'"
stub hostname 'echo 192.0.2.9'
stub mount.glusterfs 'exit 0'
# A daemon in a session of its own, as glusterd and the brick are: a group signal never reaches it.
stub glusterd '
while [ $# -gt 0 ]; do [ "$1" = -p ] && pidfile=$2; shift; done
setsid sleep 600 </dev/null >/dev/null 2>&1 &
echo $! >"$pidfile"; echo $! >"$state/glusterd.pid"'
stub gluster '
shift  # --mode=script
case "$1 $2" in
  "volume list") ;;
  "volume create") touch "$state/volume" ;;
  "volume set") ;;
  "volume start") setsid sleep 600 </dev/null >/dev/null 2>&1 & echo $! >"$state/brick.pid" ;;
  "volume info") [ -f "$state/volume" ] || exit 1; echo "Options Reconfigured:" ;;
  "volume stop") sleep 1; kill "$(cat "$state/brick.pid")"; rm -f "$state/brick.pid" ;;  # takes a while
  "volume delete") rm -f "$state/volume" ;;
esac'
# Both mounts show one volume: the mount point becomes a link to it while mounted.
stub mount 'for a; do mp=$a; done; mkdir -p "$state/volume-root"; rmdir "$mp" && ln -s "$state/volume-root" "$mp" &&
touch "$state/mounts/${mp//\//_}"'
stub mountpoint 'for a; do mp=$a; done; [ -e "$state/mounts/${mp//\//_}" ]'
stub umount 'for a; do mp=$a; done; [ -e "$state/mounts/${mp//\//_}" ] || exit 32; rm -f "$mp"; mkdir "$mp"
rm -f "$state/mounts/${mp//\//_}"'
printf '#!/bin/bash\nexec sleep 600\n' >"$build/bin/cluster_books"
printf '#!/bin/bash\n' >"$build/bin/vellora"
chmod +x "$build/bin/cluster_books" "$build/bin/vellora"

out=$work/out
PATH=$fake:$PATH setsid "$script" "$build" >"$out" 2>&1 &
pid=$!
for _ in $(seq 300); do grep -q 'running the nodes' "$out" && break; sleep 0.1; done
grep -q 'running the nodes' "$out" || { cat "$out"; echo "FAIL: the run never reached the nodes"; exit 1; }
sleep 0.5
kill -TERM -- -"$pid"
sleep 0.5  # the cleanup is stopping the volume now
kill -TERM -- -"$pid" 2>/dev/null
for _ in $(seq 300); do kill -0 -- -"$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid"
rc=$?

failed=0
check() { if ! eval "$1"; then echo "FAIL: $2"; failed=1; fi; }
scratch=$(sed -n 's/.*scratch \(\/[^ ]*\).*/\1/p' "$out" | head -1)
# Running, that is (a zombie no parent reaps is gone all the same).
alive() {
  local st
  [ -f "$state/$1.pid" ] || return 1
  st=$(ps -o stat= -p "$(cat "$state/$1.pid")" 2>/dev/null)
  [ -n "$st" ] && [ "${st#Z}" = "$st" ]
}
check '! kill -0 -- -"$pid" 2>/dev/null' "the script is still running"
check '[ "$rc" != 0 ]' "a cancelled run reported success"
check '! alive glusterd' "glusterd left running"
check '! alive brick' "the brick left running"
check '[ -z "$(ls -A "$state/mounts")" ]' "mounts left: $(ls "$state/mounts")"
check '[ -n "$scratch" ] && [ ! -e "$scratch" ]' "scratch directory left: ${scratch:-(never named)}"
if [ $failed = 0 ]; then
  echo "1 passed, 0 failed"
else
  cat "$out"
  echo "0 passed, 1 failed"
fi
exit $failed
