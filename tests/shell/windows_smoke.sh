#!/usr/bin/env bash
# windows_smoke.sh WINDOWS_BUILD LINUX_BUILD [CASE...]: runs ormel.exe under
# wine as a viewer would, the cases named or else all of them, each on a
# private X server and with a wine prefix of its own, all under
# WINDOWS_BUILD/smoke/ (removed afterwards, but for the logs and recordings
# of failing cases):
#   fullscreen  640x480 screen: the display mode is granted, no question; a
#               null sound sink takes the sound, which must equal the
#               ormel-songwav render of LINUX_BUILD bit for bit, in song
#               order, over at least half of a 20 s recording, in stretches
#               of which one lasts 0.5 s or more (on a loaded machine the
#               sound server drops periods; a wrong sample, format or rate
#               matches nowhere);
#               held R prints a "dens:" line on standard output (a
#               shell's); held Escape ends it with status 0
#   windowed    larger screen: the fullscreen question, answered Yes, gives
#               a window with a 640x480 client area; no sound server, so
#               the "Could not create dx8 object" box comes, is answered,
#               and the show runs silently to its end with status 0
#   explorer    640x480 screen, started as Explorer starts it (wine start:
#               a console made for it alone, which it hides); no sound
#               server: the box comes over the fullscreen window, owned by
#               it, its text in wine's message-box trace, and stays in
#               front when the viewer clicks the window; answered, the
#               show writes its "synth:" lines to the debug output (wine's
#               debug-string trace); another X client destroys the window,
#               which ends the show with status 0
#   destroyed   larger screen, windowed (question and box answered): the
#               window destroyed from outside ends the show with status 0
#   frames      the frames shown at 10 s and 33 s (credits over the lake,
#               past memories with its caption), grabbed from the show on
#               the virtual backend of both builds (frame_at), agree within
#               the tolerance of the golden pictures
#   tools       ormel-dump.exe and ormel-songwav.exe write the same texture
#               bytes, meshes and soundtrack as the Linux tools, and a PNG
#               beside every texture
#   capture     ormel-capture.exe and the Linux ormel-capture, each taking
#               chosen frames (10 s and 33 s) and a span (9 s to 10 s at
#               10 fps): the same files, the same frame list and
#               soundtrack.wav byte for byte, and every PNG frame (decoded:
#               our own codec on Windows, libpng on Linux) within the
#               tolerance of the golden pictures; then Ctrl-C (SIGINT,
#               which wine hands to the console handler) in the middle of
#               a capture: status 130 and nothing left
#   package     the stripped executables of release/ (those of bin/ keep
#               their symbols) import the DLLs the README lists, and only
#               those
# The cases run side by side. Prints one line per case, and every 15 s what
# the running ones are doing; status 1 if any failed.
set -u
win_build=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)
. "$(dirname "$0")/../../.ci/lib.sh"
exe="$win_build/release/ormel.exe"
window_request="$linux_build/bin/x11_window_request"
frame_times="10 33"
shift 2
all_cases="fullscreen windowed explorer destroyed frames tools capture package"
cases=${*:-$all_cases}
for name in $cases; do
  [[ " $all_cases " == *" $name "* ]] || { echo "windows_smoke.sh: no case $name (the cases: $all_cases)"; exit 2; }
done
work="$win_build/smoke"
rm -rf "$work"
mkdir -p "$work"

# A prefix made once and copied for each case.
echo "Making the smoke cases' wine prefix"
base="$work/prefix"
use_wine "$base" "$work/tmp"
make_wine_prefix "$base"

run_case() {
  # Not local: the EXIT trap of the case's subshell reads them.
  name=$1 dir="$work/$1"
  mkdir -p "$dir/xdg" "$dir/home"
  chmod 700 "$dir/xdg"
  cp -a "$base" "$dir/prefix"
  demo_pid= pulse_pid= rec_pid=
  cleanup_case() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
    [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
    stop_wine_server "$dir/prefix"
    stop_xvfb
    wait 2>/dev/null
    touch "$dir/done"
  }
  trap cleanup_case EXIT
  fail() {
    echo "FAIL $name: $*"
    for f in "$dir"/demo.out "$dir"/pulse.log; do [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done
    exit 1
  }
  # step TEXT: what the case does now, for the progress lines.
  step() { echo "$(date +%s) $*" >"$dir/step"; }
  use_wine "$dir/prefix" "$TMPDIR"
  export XDG_RUNTIME_DIR="$dir/xdg" HOME="$dir/home"

  local screen=640x480x24
  [[ "$name" == windowed || "$name" == destroyed ]] && screen=1280x1024x24
  step "starting its X server"
  start_xvfb "$screen" "$dir/xvfb.log" || fail "Xvfb did not start"

  if [ "$name" = fullscreen ]; then
    pulseaudio -n --daemonize=no --exit-idle-time=-1 \
      -L "module-null-sink sink_name=nullsink" -L module-native-protocol-unix >"$dir/pulse.log" 2>&1 &
    pulse_pid=$!
    wait_for 20 pactl info >/dev/null 2>&1 || fail "the sound server did not start"
  fi

  # One server for the case, up with its system processes (on this X
  # server, with this sound server) before any program: no start-up races.
  step "starting wine"
  start_wine_server

  if [ "$name" = frames ]; then
    # The same frames from the show on both builds' virtual backends.
    mkdir -p "$dir/linux" "$dir/windows"
    step "grabbing the frames on both builds"
    SDL_AUDIODRIVER=dummy "$linux_build/bin/frame_at" grab "$dir/linux" $frame_times >"$dir/demo.out" 2>&1 ||
      fail "the Linux grab failed"
    (cd "$dir" && wine "$win_build/bin/frame_at.exe" grab windows $frame_times) >"$dir/demo.out" 2>&1 ||
      fail "the Windows grab failed"
    local t figures report=""
    for t in $frame_times; do
      figures=$("$linux_build/bin/frame_at" compare "$dir/linux/frame_$t.rgb" "$dir/windows/frame_$t.rgb") ||
        fail "the frame at $t s differs: $figures"
      report+=" at $t s: $figures;"
    done
    echo "ok   $name: the Windows frames match the Linux ones:$report"
    return
  fi

  if [ "$name" = tools ]; then
    mkdir -p "$dir/linux" "$dir/windows"
    local tool
    for tool in textures meshes; do
      step "dumping the $tool with both builds"
      "$linux_build/bin/ormel-dump" "$tool" "$dir/linux" >>"$dir/demo.out" 2>&1 || fail "the Linux dump of $tool failed"
      (cd "$dir" && wine "$win_build/release/ormel-dump.exe" "$tool" windows) >>"$dir/demo.out" 2>&1 ||
        fail "ormel-dump.exe $tool failed"
    done
    step "rendering the song with both builds"
    "$linux_build/bin/ormel-songwav" "$dir/linux/song.wav" --ticks 500 >>"$dir/demo.out" 2>&1 ||
      fail "ormel-songwav failed"
    (cd "$dir" && wine "$win_build/release/ormel-songwav.exe" windows/song.wav --ticks 500) >>"$dir/demo.out" 2>&1 ||
      fail "ormel-songwav.exe failed"
    local file base count=0
    for file in "$dir"/linux/*.rgba "$dir"/linux/*.obj "$dir"/linux/song.wav; do
      base=$(basename "$file")
      cmp -s "$file" "$dir/windows/$base" || fail "$base differs from the Linux tool's"
      count=$((count + 1))
    done
    for file in "$dir"/linux/*.rgba; do
      base=$(basename "$file" .rgba)
      [ -s "$dir/windows/$base.png" ] || fail "no $base.png from ormel-dump.exe"
    done
    echo "ok   $name: ormel-dump.exe and ormel-songwav.exe wrote the Linux tools' $count files byte for byte"
    return
  fi

  if [ "$name" = capture ]; then
    mkdir -p "$dir/linux" "$dir/windows"
    local kind args
    for kind in stills span; do
      step "capturing the $kind with both builds"
      if [ "$kind" = stills ]; then args="--size 320x240 --fps 10 --frames 10,33"; else args="--size 160x120 --fps 10 --from 9 --to 10"; fi
      SDL_AUDIODRIVER=dummy "$linux_build/bin/ormel-capture" --quiet $args "$dir/linux/$kind" >>"$dir/demo.out" 2>&1 ||
        fail "the Linux capture of $kind failed"
      (cd "$dir" && wine "$win_build/release/ormel-capture.exe" --quiet $args "windows/$kind") >>"$dir/demo.out" 2>&1 ||
        fail "ormel-capture.exe failed to capture $kind"
      [ "$(ls "$dir/linux/$kind")" = "$(ls "$dir/windows/$kind")" ] || fail "the $kind captures hold different files"
    done
    [ "$(ls "$dir/windows/span" | grep -c '^frame_.*\.png$')" -eq 10 ] || fail "the span has not 10 frames"
    cmp -s "$dir/linux/span/soundtrack.wav" "$dir/windows/span/soundtrack.wav" || fail "soundtrack.wav differs"
    local file base figures worst=""
    for file in "$dir"/linux/*/*; do
      base=${file#"$dir/linux/"}
      case $base in
        *.png)
          figures=$("$linux_build/bin/frame_at" compare "$file" "$dir/windows/$base") || fail "$base differs: $figures"
          [[ $base == stills/* ]] && worst+=" $(basename "$base" .png): $figures;" ;;
        *) cmp -s "$file" "$dir/windows/$base" || fail "$base differs from the Linux capture's" ;;
      esac
    done
    step "interrupting a capture"
    (cd "$dir" && exec wine "$win_build/release/ormel-capture.exe" --quiet --fps 30 --size 64x48 windows/cut) 2>"$dir/cut.err" &
    demo_pid=$!
    cut_started() { ! kill -0 "$demo_pid" 2>/dev/null || compgen -G "$dir/windows/cut.capture-*" >/dev/null; }
    wait_for 60 cut_started || fail "the capture to interrupt did not start"
    kill -INT "$demo_pid"
    local status=0
    wait "$demo_pid" || status=$?
    demo_pid=
    [ "$status" -eq 130 ] || fail "Ctrl-C gave status $status: $(cat "$dir/cut.err")"
    grep -q "interrupted; nothing was kept" "$dir/cut.err" || fail "no message after Ctrl-C"
    compgen -G "$dir/windows/cut*" >/dev/null && fail "Ctrl-C left $(ls -d "$dir"/windows/cut*)"
    echo "ok   $name: ormel-capture.exe wrote the Linux capture's files, sound and frame lists byte for byte," \
      "frames alike:$worst Ctrl-C left nothing"
    return
  fi

  step "waiting for the show's window"
  if [ "$name" = explorer ]; then
    # start gives the program a console of its own, as Explorer does, and
    # hands back its exit status.
    WINEDEBUG=-all,+msgbox,+debugstr wine start /wait /unix "$exe" >"$dir/demo.out" 2>&1 &
  else
    wine "$exe" >"$dir/demo.out" 2>&1 &
  fi
  demo_pid=$!
  exited() { ! kill -0 "$demo_pid" 2>/dev/null; }

  # window_named PATTERN: the id of the first window whose name matches.
  window_named() { wid=$(xdotool search --name "$1" 2>/dev/null | head -n1); [ -n "$wid" ]; }
  # answer PATTERN: answers the box that window_named PATTERN found.
  answer() { answer_box "$wid" window_named "$1"; }

  if [[ "$name" == windowed || "$name" == destroyed ]]; then
    wait_for 120 window_named '^Lumo GL$' || fail "no fullscreen question"
    answer '^Lumo GL$' || fail "the fullscreen question takes no answer"
    wait_for 120 window_named '^Error!$' || fail "no box for the missing sound device"
    answer '^Error!$' || fail "the sound device's box takes no answer"
  fi
  if [ "$name" = explorer ]; then
    wait_for 120 window_named '^Error!$' || fail "no box for the missing sound device"
    local box=$wid
    window_named '^zarntest$' || fail "no show window under the box"
    local owner
    owner=$(xprop -id "$box" WM_TRANSIENT_FOR | awk '{print $NF}')
    [[ "$owner" == 0x* ]] && [ "$((owner))" -eq "$wid" ] ||
      fail "the box is not owned by the show's window (owner: $owner)"
    wait_for 20 grep -q 'MSGBOX_OnInit L"Could not create dx8 object"' "$dir/demo.out" ||
      fail "the box's text is not in the message-box trace"
    xdotool search --class conhost >/dev/null 2>&1 || fail "wine start made no console"
    xdotool search --onlyvisible --class conhost >/dev/null 2>&1 && fail "the console made for the show is shown"
    # The viewer clicks the black screen: the window is activated, and a box
    # of no owner would be put behind it (the click takes a moment to act).
    xdotool mousemove --sync 20 20 click 1
    sleep 1
    local top
    top=$(xwininfo -root -children | grep -oE '^ +0x[0-9a-f]+' | tr -d ' ' |
      grep -m1 -xE "$(printf '0x%x|0x%x' "$box" "$wid")")
    [ "$top" = "$(printf '0x%x' "$box")" ] || fail "a click on the show's window put it over the box"
    wid=$box
    answer '^Error!$' || fail "the sound device's box takes no answer"
  fi
  wait_for 120 window_named '^(zarntest|Ormel OpenGL Demo)' || fail "no demo window"
  local show=$wid
  window_named '^Lumo GL$' && fail "asked about windowed mode on a 640x480 screen"
  # The frame is the window; the GL client area is its only child.
  local size
  size=$(xwininfo -id "$show" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  client=$(xwininfo -tree -id "$show" | awk '/child:/ {getline; print $(NF-1)}')
  if [[ "$name" == fullscreen || "$name" == explorer ]]; then
    [ "$size" = 640x480 ] || fail "the fullscreen window is $size"
  else
    [[ "$client" == 640x480+* ]] || fail "the window's client area is $client"
  fi
  rendering() { [[ "$(xdotool getwindowname "$show" 2>/dev/null)" == "Ormel OpenGL Demo   -=[ FPS:"* ]]; }
  wait_for 120 rendering || fail "title never showed the frame rate"

  local status
  if [ "$name" = fullscreen ]; then
    step "recording 20 s of its sound"
    parec -d nullsink.monitor --format=s16le --rate=44100 --channels=2 --raw >"$dir/heard.raw" &
    rec_pid=$!
    sleep 20
    kill "$rec_pid"; wait "$rec_pid" 2>/dev/null; rec_pid=
    # Held, not tapped: a press and release between two drains would be lost.
    xdotool windowfocus --sync "$show" keydown r 2>/dev/null
    sleep 0.2
    xdotool keyup r 2>/dev/null
    xdotool windowfocus --sync "$show" keydown Escape 2>/dev/null
    wait_for 30 exited || fail "still running 30 s after Escape"
    wait "$demo_pid"; status=$?; demo_pid=
    [ "$status" -eq 0 ] || fail "exit status $status after Escape"
    grep -qE '^dens: [0-9]+\.[0-9]{6}' "$dir/demo.out" || fail "no dens: line on standard output after R"
    "$linux_build/bin/ormel-songwav" "$dir/song.wav" >/dev/null 2>&1 || fail "ormel-songwav failed"
    local match
    match=$("$linux_build/bin/pcm_span_match" "$dir/heard.raw" "$dir/song.wav" 0.5) || fail "sound: $match"
    echo "ok   $name: granted 640x480, R printed dens:, Escape ends it with 0; sound: $match"
  elif [[ "$name" == explorer || "$name" == destroyed ]]; then
    local lines start end
    if [ "$name" = explorer ]; then
      wait_for 20 grep -q 'OutputDebugStringA "synth: [0-9]*\.[0-9]*"' "$dir/demo.out" ||
        fail "no synth: line in the debug-string trace"
      lines=$(grep -c 'OutputDebugStringA "synth: ' "$dir/demo.out")
    fi
    start=$(date +%s%N)
    "$window_request" destroy "$show" || fail "could not destroy the window"
    # A swap that reaches wine's X11 and GL side just as the window dies
    # (the show looks for the loss right before and after each swap, but
    # the X server may destroy it in between) can hang or abort there
    # (glibc's heap check), in wine's own side, not the show's code. The
    # case is then tried once more; every other failure stands, and a
    # second such one fails.
    retry_wine_side() {
      [ "${SMOKE_TRY:-1}" -eq 1 ] || fail "$1"
      echo "note $name: $1, in wine's own side; trying the case once more"
      exit "$kRetryStatus"
    }
    wait_for 30 exited || retry_wine_side "still running 30 s after its window was destroyed"
    end=$(date +%s%N)
    wait "$demo_pid"; status=$?; demo_pid=
    if [ "$status" -ne 0 ] && grep -qE "$kGlibcHeapAbort" "$dir/demo.out"; then
      retry_wine_side "status $status after its window was destroyed ($(grep -m1 -E "$kGlibcHeapAbort" "$dir/demo.out"))"
    fi
    [ "$status" -eq 0 ] || fail "exit status $status after the window was destroyed"
    if [ "$name" = explorer ]; then
      echo "ok   $name: console hidden; box owned by the fullscreen window, in the trace, in front after a click;" \
        "$lines synth: lines; window destroyed: status 0 after $(( (end - start) / 1000000 )) ms"
    else
      echo "ok   $name: windowed, window destroyed from outside: status 0 after $(( (end - start) / 1000000 )) ms"
    fi
  else
    step "waiting for the silent show to end (at most 200 s)"
    wait_for 200 exited || fail "the silent show did not end within 200 s"
    wait "$demo_pid"; status=$?; demo_pid=
    [ "$status" -eq 0 ] || fail "exit status $status at the end of the show"
    echo "ok   $name: asked, answered Yes, 640x480 client; no sound server: box answered, silent show ran to its end with 0"
  fi
}

# running_cases: what each case still running is doing.
running_cases() {
  local name since what report="" now
  now=$(date +%s)
  for name in $cases; do
    [ -f "$work/$name/step" ] && [ ! -f "$work/$name/done" ] || continue
    read -r since what <"$work/$name/step"
    report+="$name: $what, for $((now - since)) s; "
  done
  echo "${report%; }"
}

# The executables to ship: stripped, importing the system DLLs named in the
# README and no others (the music tools no window system); those of bin/
# keep their symbols.
check_package() {
  local program imports expected failed=0 report=""
  for program in ormel ormel-capture ormel-dump ormel-songc ormel-songwav; do
    case $program in
      ormel-songc | ormel-songwav) expected="KERNEL32.dll msvcrt.dll" ;;
      *) expected="DSOUND.dll GDI32.dll GLU32.dll KERNEL32.dll OPENGL32.dll USER32.dll msvcrt.dll" ;;
    esac
    imports=$(x86_64-w64-mingw32-objdump -p "$win_build/release/$program.exe" | awk '/DLL Name:/ {print $3}' |
      LC_ALL=C sort | tr '\n' ' ')
    if [ "$imports" != "$expected " ]; then
      echo "FAIL package: $program.exe imports $imports"; failed=1
    fi
    x86_64-w64-mingw32-objdump -t "$win_build/release/$program.exe" | grep -qx 'no symbols' ||
      { echo "FAIL package: release/$program.exe is not stripped"; failed=1; }
    x86_64-w64-mingw32-objdump -t "$win_build/bin/$program.exe" | grep -qx 'no symbols' &&
      { echo "FAIL package: bin/$program.exe has no symbols"; failed=1; }
    report+=" $program $(stat -c %s "$win_build/release/$program.exe")/$(stat -c %s "$win_build/bin/$program.exe");"
  done
  [ "$failed" -eq 0 ] || return 1
  echo "ok   package: stripped/with symbols, bytes:$report imports as listed"
}

# A case that ends with this status is run once more (see the destroyed
# window above); glibc's messages when it finds its heap corrupted.
kRetryStatus=3
kGlibcHeapAbort='^(malloc(_consolidate)?\(\): |free\(\): |realloc\(\): |munmap_chunk\(\): |double free or corruption|corrupted (size vs|double-linked))'
run_case_once_more() {
  local status=0
  ( run_case "$1" ) || status=$?
  [ "$status" -eq "$kRetryStatus" ] || return "$status"
  rm -rf "${work:?}/$1"
  ( SMOKE_TRY=2 run_case "$1" )
}
# start_case NAME ARRAY: starts the case, its process id added to ARRAY.
start_case() {
  if [ "$1" = package ]; then check_package & else run_case_once_more "$1" & fi
  local -n into=$2
  into+=($!)
}

# The cases that destroy the show's window run once the others are done:
# beside them, wine's side met a window dying mid-swap in most runs of the
# whole stage, alone in none of two dozen.
kWindowDestroyers=" explorer destroyed "
heartbeat_start "Windows smoke cases" running_cases
status=0
first_pids=() last_pids=()
for name in $cases; do
  [[ "$kWindowDestroyers" == *" $name "* ]] || start_case "$name" first_pids
done
for pid in "${first_pids[@]}"; do wait "$pid" || status=1; done
for name in $cases; do
  [[ "$kWindowDestroyers" == *" $name "* ]] && start_case "$name" last_pids
done
for pid in "${last_pids[@]}"; do wait "$pid" || status=1; done
heartbeat_stop
stop_wine_server "$base"
if [ "$status" -eq 0 ]; then
  rm -rf "$work"
else
  rm -rf "$work"/prefix "$work"/*/prefix "$work"/tmp
  echo "The failing cases' logs and recordings are kept in $work"
fi
exit "$status"
