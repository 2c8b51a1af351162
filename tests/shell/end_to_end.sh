#!/usr/bin/env bash
# end_to_end.sh DEMO MODE [WINDOW-REQUEST]: runs the demo as a viewer would,
# on a private X server of its own, and ends it the way MODE says:
#   escape    640x480 screen (the fullscreen mode exists): hold Escape
#   close     640x480 screen: ask the window to close (WINDOW-REQUEST, the
#             x11_window_request program, sends it)
#   destroyed 640x480 screen: another X client destroys the window
#             (WINDOW-REQUEST again), which ends the show as a close
#             request does
#   terminate 640x480 screen: SIGTERM, a close request too
#   windowed  larger screen: answer Yes to the windowed-mode question,
#             then hold Escape
#   nodisplay no window system at all (nor a runtime directory or a sound
#             driver chosen, as on a server): the demo must say that there
#             is no display and how to record the show instead, then that
#             its window failed, nothing else, and exit with 1
# Passes when the window appears titled "zarntest", renders at least 100
# frames (its title turns to the frame rate) and the process then exits
# with status 0.
set -u
demo=$1
mode=$2
window_request=${3:-}
. "$(dirname "$0")/../../.ci/lib.sh"

work=$(mktemp -d)
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/demo.out "$work"/demo.err; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

if [ "$mode" = nodisplay ]; then
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR -u SDL_AUDIODRIVER "$demo" \
    >"$work/demo.out" 2>"$work/demo.err"
  status=$?
  [ "$status" -eq 1 ] || fail "exit status $status without a display"
  first=$(head -n1 "$work/demo.err")
  [[ "$first" == "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set). To record the show"*"ormel-capture show.mp4"*"./run.sh"* ]] ||
    fail "first line without a display is '$first'"
  [ "$(sed -n 2p "$work/demo.err")" = "ERROR: Failed To Register The Window Class." ] || fail "no window-class failure next"
  [ "$(wc -l <"$work/demo.err")" -eq 2 ] || fail "more than the two messages without a display"
  echo "PASS: nodisplay"
  exit 0
fi

screen=640x480x24
[ "$mode" = windowed ] && screen=1024x768x24
start_xvfb "$screen" "$work/xvfb.log" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export SDL_AUDIODRIVER=dummy

"$demo" >"$work/demo.out" 2>"$work/demo.err" &
demo_pid=$!

if [ "$mode" = windowed ]; then
  # xwininfo, not xdotool: the box's title is a UTF-8 property.
  box_window() { box=$(xwininfo -name 'Lumo GL' 2>/dev/null | awk '/Window id/ {print $4}'); [ -n "$box" ]; }
  wait_for 60 box_window || fail "no fullscreen question"
  xdotool windowfocus --sync "$box" key Return
fi

demo_window() { wid=$(xdotool search --pid "$demo_pid" 2>/dev/null | head -n1); [ -n "$wid" ]; }
wait_for 120 demo_window || fail "no demo window"
title=$(xdotool getwindowname "$wid")
[ "$title" = zarntest ] || fail "first title is '$title'"
if [ "$mode" != windowed ]; then
  geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry)
  [[ "$geometry" == *640x480* ]] || fail "fullscreen window is $geometry"
fi

rendering() { [[ "$(xdotool getwindowname "$wid" 2>/dev/null)" == "Ormel OpenGL Demo   -=[ FPS:"* ]]; }
wait_for 300 rendering || fail "title never showed the frame rate"
echo "title after 100 frames: $(xdotool getwindowname "$wid")"

start=$(date +%s%N)
case $mode in
  close) "$window_request" close "$wid" || fail "could not send the close request" ;;
  destroyed) "$window_request" destroy "$wid" || fail "could not destroy the window" ;;
  terminate) kill -TERM "$demo_pid" ;;
  # Held, not tapped: a press and release between two drains would be lost.
  *) xdotool windowfocus --sync "$wid" keydown Escape ;;
esac
exited() { ! kill -0 "$demo_pid" 2>/dev/null; }
wait_for 30 exited || fail "still running 30 s after the request"
wait "$demo_pid"
status=$?
demo_pid=
end=$(date +%s%N)
[[ "$mode" == escape || "$mode" == windowed ]] && xdotool keyup Escape
echo "exited with status $status after $(( (end - start) / 1000000 )) ms"
[ "$status" -eq 0 ] || fail "exit status $status"
echo PASS
