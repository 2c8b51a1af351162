# Shared by run.sh and test.sh: the package check, the build and a private
# X server for machines without a display.
# Sourced with the repository root as the working directory.

# ensure_packages [LIST...]: installs the packages of the lists (default
# .ci/packages.txt) that are missing. Without root rights it prints the
# command to run and stops: with su, which every Debian has, and with sudo,
# where that is set up.
ensure_packages() {
  local wanted missing=()
  [ $# -gt 0 ] || set -- .ci/packages.txt
  wanted=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$@")
  for package in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local command="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing: ${missing[*]}"
    echo "Install them as root, then run this again:"
    echo "  su -c '$command'"
    echo "or, where sudo is set up:"
    echo "  sudo sh -c '$command'"
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  sh -c "$command"
}

# npm for the browser tests' node modules. Debian's npm package; a node
# that brings its own npm (NodeSource's, which conflicts with Debian's npm)
# needs nothing more.
ensure_npm() {
  command -v npm >/dev/null 2>&1 && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "npm is missing; install it as root, then run this again:"
    echo "  sudo apt-get install -y --no-install-recommends npm"
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends npm
}

# The browser build into build-web/, its site in build-web/site/. The
# song compiler and the font baker come from the desktop build in build/.
# Debian's emscripten finds Debian's acorn through NODE_PATH and works
# offline.
build_web() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$(nproc)" --target ormel-songc ormel-fontbake
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DORMEL_HOST_BIN="$PWD/build/bin" >/dev/null
  cmake --build build-web -j "$(nproc)"
}

# The browser tests' node modules (playwright-core, puppeteer-core) at the
# versions of tests/web/package-lock.json, in tests/web/node_modules
# (nothing global; neither downloads a browser).
ensure_web_modules() {
  local name version
  while read -r name version; do
    if ! grep -qs "\"version\": \"$version\"" "tests/web/node_modules/$name/package.json"; then
      ensure_npm
      (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
      return
    fi
  done < <(sed -n 's/^ *"\([a-z@/-]*\)": "\([0-9.]*\)",\?$/\1 \2/p' tests/web/package.json)
}

# run_web_engines SITE-DIR DESKTOP-BIN-DIR WORK-DIR: the browser cases in
# Chromium, Firefox and WebKit, side by side (each engine has its own
# server, sound server, display and WORK-DIR/ENGINE), then each engine's
# log with its wall time, and one closing "web: N passed, M failed" line
# (", K skipped" when cases were skipped) for the three. Status 1 when any
# case failed. ORMEL_WEB_ENGINES="chromium webkit" picks engines.
run_web_engines() {
  local site=$1 bin=$2 work=$3 engine status=0 passed=0 failed=0 skipped=0 p f k
  local engines=${ORMEL_WEB_ENGINES:-chromium firefox webkit}
  local -A pids
  ensure_packages .ci/packages-web-engines.txt
  ensure_web_modules
  mkdir -p "$work"
  for engine in $engines; do
    (
      SECONDS=0
      node tests/web/web_tests.js "$site" "$bin" "$work/$engine" --browser "$engine" >"$work/$engine.log" 2>&1
      code=$?
      echo "$SECONDS" >"$work/$engine.seconds"
      exit "$code"
    ) &
    pids[$engine]=$!
  done
  for engine in $engines; do
    wait "${pids[$engine]}" || status=1
    read -r p f k <<<"$(sed -n 's/^web: \([0-9]*\) passed, \([0-9]*\) failed\(, \([0-9]*\) skipped\)\?$/\1 \2 \4/p' \
      "$work/$engine.log" | tail -n 1)" || true
    passed=$((passed + ${p:-0})) failed=$((failed + ${f:-1})) skipped=$((skipped + ${k:-0}))
    echo "== $engine ($(cat "$work/$engine.seconds") s)"
    cat "$work/$engine.log"
  done
  [ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
  echo "web: $passed passed, $failed failed$([ "$skipped" -eq 0 ] || echo ", $skipped skipped")"
  return "$status"
}

# build DIR [CMAKE-ARGS...]: configures and builds every target into DIR.
build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "${ORMEL_JOBS:-$(nproc)}"
}

# Starts an X server of its own on a free display number and exports
# DISPLAY for it; the server is stopped when the calling script exits.
start_private_display() {
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  trap stop_private_display EXIT
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  if [ ! -s "$display_file" ]; then
    rm -f "$display_file"
    echo "Xvfb did not start"
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
}

stop_private_display() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}

# prepare_wine DIR: a wine prefix of the build's own in DIR/wine, with a
# private XDG_RUNTIME_DIR (so no sound server of the session is found) and
# wine's windows unmanaged (without a window manager wine would wait for
# one at every window), and its server started. Exports WINEPREFIX,
# WINEDEBUG, XDG_RUNTIME_DIR and TMPDIR (where the server keeps its socket,
# DIR/tmp instead of /tmp); stop_wine ends the server.
prepare_wine() {
  export WINEPREFIX="$PWD/$1/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export XDG_RUNTIME_DIR="$PWD/$1/xdg" TMPDIR="$PWD/$1/tmp"
  mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  if [ ! -f "$WINEPREFIX/.ormel-ready" ]; then
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.ormel-ready"
  fi
  # One persistent server, up with its system processes before the test
  # programs start side by side: no race between programs that would each
  # start them, and no system process holding a test's output open.
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1
}

# stop_wine DIR: ends the wine server of DIR's prefix.
stop_wine() {
  WINEPREFIX="$PWD/$1/wine" TMPDIR="$PWD/$1/tmp" wineserver -k 2>/dev/null || true
  WINEPREFIX="$PWD/$1/wine" TMPDIR="$PWD/$1/tmp" wineserver -w 2>/dev/null || true
}
