#!/usr/bin/env bash
# viewer_test.sh DIST LINUX-BUILD WORK CACHE: the release in DIST (what
# make_release wrote) tried as its viewers would, the cases side by side,
# each in WORK/NAME (kept only when the case failed):
#   linux    (needs root and mount rights) a fresh minimal Debian 12 root
#            (debootstrap --variant=minbase) with only the packages that the
#            Linux README lists, and Xvfb with the core X fonts as the
#            display; in it, as an ordinary user: the archive unpacked,
#            every library of every program found (SDL2 and GLU in the
#            program's folder), no compiler and no -dev package there;
#            ormel on the root's X server, its box for the missing sound
#            device answered, ended by Escape with status 0; the shipped
#            ormel-capture's stills at 10 s and 33 s and ormel-songwav's
#            render equal to those of the build tree in LINUX-BUILD, byte
#            for byte. The root, made once, is kept as a tarball in CACHE,
#            named by its package list.
#   windows  ormel.exe from the Windows zip under wine, in a fresh prefix,
#            fullscreen on a 640x480 X server, with no sound server: the
#            box answered, the show running, Escape ending it with status
#            0; ormel-songwav.exe's render equal to the Linux one
#   web      the web zip's folder served by python3 -m http.server, the page
#            played in headless Chromium (site_check.js)
# One line per case: "ok   NAME: ...", "FAIL NAME: ..." or "skip NAME:
# why"; every 15 s what the running cases are doing. Status 1 if any case
# failed.
set -u
dist=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)
work=$3
cache=$4
here=$(cd "$(dirname "$0")" && pwd)
root_dir=$(cd "$here/../.." && pwd)
. "$root_dir/.ci/lib.sh"
. "$root_dir/.ci/release.sh"
mkdir -p "$work" "$cache"
work=$(cd "$work" && pwd) cache=$(cd "$cache" && pwd)
cases="linux windows web"
still_times=10,33
# The display the Linux root gets beside the README's packages: a desktop's
# X server has the core fonts, which message boxes draw with.
display_packages="xvfb xfonts-base"
song_ticks=500

archive() { compgen -G "$dist/ormel-*-$1" | head -n1; }

# The frames and the song of the build tree, which the release must give.
reference() {
  local dir=$work/reference
  rm -rf "$dir"
  mkdir -p "$dir"
  env -u DISPLAY -u WAYLAND_DISPLAY "$linux_build/bin/ormel-capture" --quiet --frames "$still_times" "$dir/stills" \
    >"$dir/capture.log" 2>&1 && "$linux_build/bin/ormel-songwav" "$dir/song.wav" --ticks "$song_ticks" \
    >"$dir/songwav.log" 2>&1
}

reference_ready() { [ -f "$work/reference/done" ] || [ -f "$work/reference/failed" ]; }

run_case() {
  # Not local: the EXIT trap of the case's subshell reads them.
  name=$1 dir="$work/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  demo_pid="" server_pid="" holder="" root="" wine_up=""
  cleanup_case() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    [ -n "$root" ] && root_down
    [ -n "$wine_up" ] && stop_wine_server
    stop_xvfb
    wait 2>/dev/null
    touch "$dir/done"
  }
  trap cleanup_case EXIT
  fail() {
    echo "FAIL $name: $*"
    local log
    for log in "$dir"/*.log; do [ -s "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }; done
    exit 1
  }
  skip() {
    echo "skip $name: $*"
    exit 0
  }
  "${name}_case"
}

# step TEXT: what the case does now, for the progress lines.
step() { case_step "$dir" "$*"; }

# window_named PATTERN: the id of the first window on DISPLAY whose name
# matches (xwininfo reads the UTF-8 names of boxes too).
window_named() {
  wid=$(xwininfo -root -tree 2>/dev/null | grep -E "^ +0x[0-9a-f]+ \"$1\"" | awk '{ print $1 }' | head -n1)
  [ -n "$wid" ]
}

# play_until_escape PID: the show of the program PID on DISPLAY, where no
# sound device is: its box saying so answered, its window 640x480, its
# title turned to the frame rate; then Escape must end it with status 0.
play_until_escape() {
  local pid=$1 show status
  wait_for 180 window_named 'Error!' || fail "no box for the missing sound device"
  answer_box "$wid" window_named 'Error!' || fail "the box for the missing sound device takes no answer"
  rendering() { window_named 'Ormel OpenGL Demo   -=\[ FPS:.*'; }
  wait_for 120 rendering || fail "the title never showed the frame rate"
  show=$wid
  [[ "$(xwininfo -id "$show" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')" == 640x480 ]] ||
    fail "the show's window is not 640x480"
  xdotool windowfocus --sync "$show" keydown Escape 2>/dev/null
  exited() { ! kill -0 "$pid" 2>/dev/null; }
  wait_for 30 exited || fail "still running 30 s after Escape"
  status=0
  wait "$pid" || status=$?
  demo_pid=
  [ "$status" -eq 0 ] || fail "exit status $status after Escape"
}

# The fresh root. root_up ROOT starts a process that holds a mount
# namespace of its own with ROOT's /proc, /dev and /sys mounted; in_root
# runs a command chrooted into ROOT inside it, as_viewer as the user
# viewer; root_down ends every process in ROOT and the namespace, whose
# mounts go with it.
root_up() {
  root=$1
  unshare --mount --propagation private --fork --kill-child sh -c '
    mount -t proc proc "$1/proc" && mount --bind /dev "$1/dev" &&
      mount -t tmpfs -o mode=1777 tmpfs "$1/dev/shm" && mount -t sysfs -o ro sysfs "$1/sys" &&
      exec sleep infinity' sh "$root" &
  holder=$!
  mounted() {
    namespace=$(pgrep -P "$holder" | head -n1)
    [ -n "$namespace" ] && grep -q " $root/sys " "/proc/$namespace/mounts" 2>/dev/null
  }
  wait_for 20 mounted
}
in_root() { nsenter --mount="/proc/$namespace/ns/mnt" chroot "$root" "$@"; }
as_viewer() {
  nsenter --mount="/proc/$namespace/ns/mnt" chroot --userspec=1000:1000 "$root" \
    env -i HOME=/home/viewer PATH=/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR=/run/user/1000 "$@"
}
root_down() {
  local process inside=()
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ] && inside+=("${process#/proc/}")
  done
  [ ${#inside[@]} -eq 0 ] || kill "${inside[@]}" 2>/dev/null
  # unshare waits for its child and leaves the signals to it: the
  # sleeping child ends the namespace.
  kill "$namespace" 2>/dev/null
  end_job "$holder"
  root=
}

# make_root DIR PACKAGES...: debootstrap's minimal Debian 12 in DIR with
# the packages, and the user viewer.
make_root() {
  local dir=$1
  shift
  unshare --mount --propagation private --fork \
    debootstrap --variant=minbase bookworm "$dir" http://deb.debian.org/debian >"$work/linux/debootstrap.log" 2>&1 ||
    return 1
  cat >"$dir/etc/apt/sources.list" <<'SOURCES'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  root_up "$dir" || return 1
  in_root sh -c "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $* &&
    apt-get clean && rm -rf /var/lib/apt/lists/* && useradd -m -u 1000 viewer" >"$work/linux/packages.log" 2>&1
  local status=$?
  root_down
  rm -f "$dir/etc/resolv.conf"
  return "$status"
}

linux_case() {
  local tarball packages key root_tar folder file library libraries found
  [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null ||
    skip "a fresh root needs root and mount rights (unshare --mount)"
  command -v debootstrap >/dev/null || skip "debootstrap is not installed"
  tarball=$(archive linux-x86_64.tar.gz)
  [ -n "$tarball" ] || fail "no Linux archive in $dist"
  folder=$(basename "$tarball" .tar.gz)
  tar -xzf "$tarball" -C "$dir" "$folder/README.txt" || fail "the archive has no $folder/README.txt"
  packages=$(release_readme_packages "$dir/$folder/README.txt" | xargs)
  [ -n "$packages" ] || fail "the README lists no packages"

  key=$(echo "bookworm minbase $packages $display_packages" | sha256sum | cut -c1-16)
  root_tar=$cache/viewer-root-$key.tar
  if [ ! -f "$root_tar" ]; then
    step "making a fresh Debian 12 root with the README's packages"
    rm -rf "$dir/made"
    make_root "$dir/made" $packages $display_packages || fail "the root could not be made (debootstrap.log, packages.log)"
    # A root of another package list is of no more use.
    rm -f "$cache"/viewer-root-*.tar
    tar -C "$dir/made" --numeric-owner -cf "$root_tar.part" . && mv "$root_tar.part" "$root_tar" ||
      fail "the root could not be kept in $root_tar"
    rm -rf "$dir/made"
  fi
  step "unpacking the root and the release"
  mkdir "$dir/root"
  tar -C "$dir/root" --numeric-owner -xpf "$root_tar" || fail "the root tarball $root_tar does not unpack"
  cp "$tarball" "$dir/root/home/viewer/"
  mkdir -p "$dir/root/run/user/1000"
  chown 1000:1000 "$dir/root/run/user/1000"
  chmod 700 "$dir/root/run/user/1000"
  root_up "$dir/root" || fail "the root's mounts did not come up"
  as_viewer sh -c "cd && tar -xzf $(basename "$tarball")" || fail "the viewer cannot unpack the archive"

  step "checking the root's packages and libraries"
  found=$(in_root dpkg-query -W -f '${Package}\n' | grep -E -- '-dev$' | xargs)
  [ -z "$found" ] || fail "the root has -dev packages: $found"
  found=$(in_root sh -c 'for c in cc gcc g++ c++ clang ld as; do command -v $c; done')
  [ -z "$found" ] || fail "the root has a compiler or linker: $found"
  libraries=0
  for file in "$dir/root/home/viewer/$folder"/*; do
    [ -f "$file" ] && cmp -s -n 4 "$file" <(printf '\177ELF') || continue
    found=$(as_viewer ldd "/home/viewer/$folder/$(basename "$file")" 2>&1) || fail "ldd $(basename "$file"): $found"
    grep -q 'not found' <<<"$found" && fail "$(basename "$file") misses: $(grep 'not found' <<<"$found" | xargs)"
    for library in "${release_linux_bundled[@]%%:*}"; do
      grep -q "^[[:space:]]*$library " <<<"$found" || continue
      grep -q "$library => /home/viewer/$folder/$library " <<<"$found" ||
        fail "$(basename "$file") loads $library from elsewhere than its folder"
    done
    libraries=$((libraries + 1))
  done

  step "playing the show on the root's X server"
  in_root Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  wait_for 20 test -s "$dir/display" || fail "the root's Xvfb did not start"
  DISPLAY=":$(head -n1 "$dir/display")"
  export DISPLAY
  as_viewer DISPLAY="$DISPLAY" sh -c "cd ~/$folder && exec ./ormel" >"$dir/demo.log" 2>&1 &
  demo_pid=$!
  play_until_escape "$demo_pid"

  step "capturing stills and rendering the song in the root"
  as_viewer DISPLAY="$DISPLAY" sh -c "cd ~/$folder && ./ormel-capture --quiet --frames $still_times ~/stills &&
    ./ormel-songwav ~/song.wav --ticks $song_ticks" >"$dir/tools.log" 2>&1 || fail "the tools failed in the root"
  wait_for 300 reference_ready && [ -f "$work/reference/done" ] || fail "no frames from the build tree"
  [ "$(cd "$work/reference/stills" && ls)" = "$(cd "$dir/root/home/viewer/stills" && ls)" ] ||
    fail "the stills are other files than the build tree's"
  for file in "$work"/reference/stills/*; do
    cmp -s "$file" "$dir/root/home/viewer/stills/$(basename "$file")" ||
      fail "$(basename "$file") differs from the build tree's"
  done
  cmp -s "$work/reference/song.wav" "$dir/root/home/viewer/song.wav" || fail "the song differs from the build tree's"
  echo "ok   linux: a fresh Debian 12 root with the README's $(wc -w <<<"$packages") packages and $display_packages," \
    "no compiler or -dev package: the libraries of all $libraries files found; ormel played, its box for" \
    "the missing sound device answered, Escape ended it with 0; the stills at $still_times s and the song" \
    "equal the build tree's"
}

windows_case() {
  local zip folder status
  zip=$(archive windows-x86_64.zip)
  [ -n "$zip" ] || fail "no Windows archive in $dist"
  folder=$dir/$(basename "$zip" .zip)
  unzip -q "$zip" -d "$dir" || fail "the zip does not unpack"
  mkdir -p "$dir/xdg" "$dir/home"
  chmod 700 "$dir/xdg"
  # No sound server: a private runtime folder, so none of the session's.
  export XDG_RUNTIME_DIR=$dir/xdg HOME=$dir/home
  use_wine "$dir/prefix" "$dir/tmp"
  step "making a fresh wine prefix"
  make_wine_prefix "$WINEPREFIX"
  start_xvfb 640x480x24 "$dir/xvfb.log" || fail "Xvfb did not start"
  wine_up=1
  start_wine_server
  step "playing ormel.exe"
  (cd "$folder" && exec wine ./ormel.exe) >"$dir/demo.log" 2>&1 &
  demo_pid=$!
  play_until_escape "$demo_pid"
  step "rendering the song with ormel-songwav.exe"
  (cd "$folder" && wine ./ormel-songwav.exe song.wav --ticks "$song_ticks") >"$dir/songwav.log" 2>&1 ||
    fail "ormel-songwav.exe failed"
  wait_for 300 reference_ready && [ -f "$work/reference/done" ] || fail "no song from the build tree"
  cmp -s "$folder/song.wav" "$work/reference/song.wav" || fail "ormel-songwav.exe's song differs from the Linux one"
  echo "ok   windows: ormel.exe from the zip in a fresh wine prefix played, its box for the missing sound" \
    "device answered, Escape ended it with 0; ormel-songwav.exe renders the Linux song"
}

web_case() {
  local zip folder port
  zip=$(archive web.zip)
  [ -n "$zip" ] || fail "no web archive in $dist"
  folder=$dir/$(basename "$zip" .zip)
  unzip -q "$zip" -d "$dir" || fail "the zip does not unpack"
  step "serving the site with python3 -m http.server"
  : >"$dir/server.log"
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$folder" >>"$dir/server.log" 2>&1 &
  server_pid=$!
  serving() { port=$(sed -n 's/^Serving HTTP on .* port \([0-9]*\) .*/\1/p' "$dir/server.log"); [ -n "$port" ]; }
  wait_for 20 serving || fail "the web server did not start"
  step "playing the page in Chromium"
  node "$here/site_check.js" "http://127.0.0.1:$port/" "$dir/browser" 2>"$dir/browser.log" | tee "$dir/check.log"
  grep -q '^ok ' "$dir/check.log" || exit 1
}

(if reference; then touch "$work/reference/done"; else touch "$work/reference/failed"; fi) &
reference_pid=$!
pids=()
for name in $cases; do
  (run_case "$name") &
  pids+=($!)
done
heartbeat_start "Release as a viewer" cases_progress "$work" $cases
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
wait "$reference_pid"
[ -f "$work/reference/done" ] || { echo "FAIL reference: the build tree's tools failed ($work/reference/)"; status=1; }
heartbeat_stop
if [ "$status" -eq 0 ]; then
  rm -rf "$work"
else
  for name in $cases; do [ -f "$work/$name/done" ] && rm -rf "$work/$name/root" "$work/$name/prefix"; done
  echo "The failing cases' logs are kept in $work"
fi
exit "$status"
