# lib.sh: the shell pieces the scripts and the shell tests share. Bash,
# sourced from anywhere (it finds nothing through the working directory).
#
#   . "$root/.ci/lib.sh"
#   wait_for 20 test -s "$file" || fail "no file"   # retried every 50 ms
#   start_xvfb 640x480x24 "$work/xvfb.log" || fail "no X server"
#   ...                                             # DISPLAY is exported
#   stop_xvfb
#   start_private_display                           # the same, stopped at exit
#   make_wine_prefix "$dir/prefix"                  # a prefix, made once
#   use_wine "$dir/prefix" "$dir/tmp"               # exports WINEPREFIX and the rest
#   start_wine_server ... stop_wine_server
#   prepare_wine build-windows ... stop_wine build-windows
#   heartbeat_start Fuzzing fuzz_progress "$log"    # "Fuzzing: <what fuzz_progress prints> (40 s)"
#   ...                                             # every 15 s, until
#   heartbeat_stop
#   jobs=$(ormel_jobs)                              # ORMEL_JOBS, or one per core
#   answer_box "$wid" window_named 'Error!'         # Return on the box until it is gone
#   case_step "$work/$name" "starting wine"         # what a side-by-side case does now
#   heartbeat_start Cases cases_progress "$work" one two   # "one: starting wine, for 3 s; ..."

# ormel_jobs: how many parallel jobs builds and test runs may use.
ormel_jobs() { echo "${ORMEL_JOBS:-$(nproc)}"; }

# wait_for SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds
# (status 0) or SECONDS have gone (status 1).
wait_for() {
  local tries=$(($1 * 20)) i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# start_xvfb [SCREEN] [LOG]: an X server on a free display number (Xvfb
# picks it), SCREEN as WxHxDEPTH (default 1280x1024x24), its messages in
# LOG. Exports DISPLAY and sets xvfb_pid; status 1 if it did not come up.
start_xvfb() {
  local screen=${1:-1280x1024x24} log=${2:-/dev/null} display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$display_file" 2>"$log" &
  xvfb_pid=$!
  if ! wait_for 20 test -s "$display_file"; then
    rm -f "$display_file"
    stop_xvfb
    return 1
  fi
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
}

# stop_xvfb: ends the server start_xvfb started.
stop_xvfb() {
  end_job "${xvfb_pid:-}"
  xvfb_pid=
}

# end_job [PID]: ends a background job of this shell and waits for it.
end_job() {
  [ -n "${1:-}" ] || return 0
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}

# start_private_display: start_xvfb for a script that has no display; the
# server is stopped when the script exits.
start_private_display() {
  if ! start_xvfb; then
    echo "Xvfb did not start"
    exit 1
  fi
  trap stop_xvfb EXIT
}

# use_wine PREFIX TMP: exports what every wine run here needs: the prefix,
# quiet debug output, no .NET or HTML engine to install, and TMPDIR (where
# the wine server keeps its socket: TMP, not /tmp).
use_wine() {
  export WINEPREFIX=$1 TMPDIR=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$TMPDIR"
}

# make_wine_prefix PREFIX: makes the prefix once. Its windows are unmanaged:
# without a window manager wine would wait for one at every window.
make_wine_prefix() {
  [ -f "$1/.ormel-ready" ] && return 0
  WINEPREFIX=$1 wineboot -i >/dev/null 2>&1
  WINEPREFIX=$1 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  WINEPREFIX=$1 wineserver -w
  touch "$1/.ormel-ready"
}

# start_wine_server: one persistent server for the exported prefix, up with
# its system processes (on this X server, with this sound server) before
# any test program: no race between programs that would each start them,
# and no system process holding a test's output open.
start_wine_server() {
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1
}

# stop_wine_server [PREFIX TMP]: ends the server of the prefix (default: the
# exported one) and waits for it.
stop_wine_server() {
  local prefix=${1:-$WINEPREFIX} tmp=${2:-$TMPDIR}
  WINEPREFIX=$prefix TMPDIR=$tmp wineserver -k 2>/dev/null
  WINEPREFIX=$prefix TMPDIR=$tmp wineserver -w 2>/dev/null
  return 0
}

# prepare_wine DIR: the wine prefix of the build in DIR (DIR/wine), with a
# private XDG_RUNTIME_DIR (so no sound server of the session is found), its
# server started. stop_wine DIR ends it.
prepare_wine() {
  local dir
  dir=$(cd "$1" && pwd)
  use_wine "$dir/wine" "$dir/tmp"
  export XDG_RUNTIME_DIR="$dir/xdg"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  make_wine_prefix "$WINEPREFIX"
  start_wine_server
}

stop_wine() {
  local dir
  dir=$(cd "$1" && pwd)
  stop_wine_server "$dir/wine" "$dir/tmp"
}

# How long a step may stay silent before heartbeat_start says how it goes.
heartbeat_seconds=15

# heartbeat_start [--log LOG] LABEL PROBE [ARG...]: until heartbeat_stop,
# prints "LABEL: <what PROBE ARG... prints> (N s)" every 15 s; with LOG
# (where the step writes what it shows as it goes), only after 15 s in
# which LOG did not grow. Ends by itself when the calling shell is gone.
heartbeat_start() {
  local log=
  if [ "$1" = --log ]; then
    log=$2
    shift 2
  fi
  local label=$1 owner=$BASHPID
  shift
  (
    start=$(date +%s) quiet_since=$(date +%s) size=-1 nap=
    trap '[ -n "$nap" ] && kill "$nap" 2>/dev/null; exit 0' TERM
    while kill -0 "$owner" 2>/dev/null; do
      sleep 1 &
      nap=$!
      wait "$nap"
      now=$(date +%s)
      if [ -n "$log" ]; then
        grown=$(stat -c %s "$log" 2>/dev/null || echo 0)
        [ "$grown" = "$size" ] || quiet_since=$now
        size=$grown
      fi
      if ((now - quiet_since >= heartbeat_seconds)); then
        echo "$label: $("$@") ($((now - start)) s)"
        quiet_since=$now
      fi
    done
  ) &
  heartbeat_pid=$!
}

heartbeat_stop() {
  end_job "${heartbeat_pid:-}"
  heartbeat_pid=
}

# answer_box WINDOW FINDER ARG...: presses Return on WINDOW, a box, until
# the command FINDER ARG... (which looks for the box) fails: a key sent
# before the box takes input is lost. Status 1 when the box is still
# there after 20 s.
answer_box() {
  local box=$1 _
  shift
  for _ in $(seq 40); do
    xdotool windowfocus --sync "$box" key Return 2>/dev/null
    sleep 0.5
    "$@" || return 0
  done
  return 1
}

# Cases that run side by side, each in a folder of its own under WORK, say
# what they are doing with case_step DIR TEXT and mark their end with a
# file DIR/done; cases_progress WORK NAME..., a probe for heartbeat_start,
# reports the running ones.
case_step() { echo "$(date +%s) $2" >"$1/step"; }

cases_progress() {
  local work=$1 name since what report="" now
  shift
  now=$(date +%s)
  for name in "$@"; do
    [ -f "$work/$name/step" ] && [ ! -f "$work/$name/done" ] || continue
    read -r since what <"$work/$name/step"
    report+="$name: $what, for $((now - since)) s; "
  done
  echo "${report%; }"
}
