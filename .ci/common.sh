# Shared by run.sh, test.sh and build-windows.sh: the package check, the
# builds and the browser tests' npm modules and engines; the general pieces (waiting, X
# servers, wine, progress lines) come from lib.sh. Sourced with the
# repository root as the working directory.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The package lists, one per purpose, in .ci/packages-PURPOSE.txt:
#   build        build the demo, its tools, tests and benchmarks, and run it
#   record       record the show without a display (./run.sh on a server)
#   test         what the test stages run besides the build
#   web          the browser build and its local server
#   web-engines  the browsers and the driver the browser cases run in
#   windows      the Windows cross build and wine to run it

# ensure_packages PURPOSE...: installs whatever the lists of these purposes
# name that is missing, all at once. Without root rights it prints, once and
# before anything else has run, the one command that installs all of them
# (with su, which every Debian has, and with sudo, where that is set up),
# and stops with status 1.
ensure_packages() {
  local purpose package wanted=() missing=()
  for purpose in "$@"; do
    wanted+=($(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' ".ci/packages-$purpose.txt"))
  done
  for package in "${wanted[@]}"; do
    # A node that brings its own npm (NodeSource's, which conflicts with
    # Debian's npm package) needs no npm package.
    [ "$package" = npm ] && command -v npm >/dev/null 2>&1 && continue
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
  sh -c "$command" || {
    echo "apt-get could not install them"
    exit 1
  }
}

# build DIR [CMAKE-ARGS...]: configures and builds every target into DIR.
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" && cmake --build "$dir" -j "$(ormel_jobs)"
}

# build_targets DIR [CMAKE-ARGS...] -- TARGET...: configures DIR (a Release
# build unless the arguments say otherwise) and builds only these targets.
build_targets() {
  local dir=$1 args=()
  shift
  while [ "$1" != -- ]; do
    args+=("$1")
    shift
  done
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${args[@]}" >/dev/null &&
    cmake --build "$dir" -j "$(ormel_jobs)" --target "$@"
}

# The browser build into build-web/, its site in build-web/site/. The
# song compiler and the font baker come from the desktop build in build/.
# Debian's emscripten finds Debian's acorn through NODE_PATH and needs no
# network.
build_web() {
  build_targets build -- ormel-songc ormel-fontbake || return 1
  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORMEL_HOST_BIN="$PWD/build/bin" >/dev/null &&
    NODE_PATH=/usr/share/nodejs cmake --build build-web -j "$(ormel_jobs)"
}

# ensure_web_modules: the browser tests' node modules (playwright-core,
# puppeteer-core) at the versions of tests/web/package-lock.json in
# tests/web/node_modules (nothing global; neither downloads a browser),
# fetched from the npm registry when one is not there yet. On failure prints
# one line saying why (npm's own output is in build/npm.log), status 1.
ensure_web_modules() {
  local name version missing=
  while read -r name version; do
    grep -qs "\"version\": \"$version\"" "tests/web/node_modules/$name/package.json" || missing=1
  done < <(sed -n 's/^ *"\([a-z@/-]*\)": "\([0-9.]*\)",\?$/\1 \2/p' tests/web/package.json)
  [ -n "$missing" ] || return 0
  mkdir -p build
  # Two quick retries, and a minute for an answer: a registry out of reach
  # is told within seconds, not after npm's five minutes.
  if (cd tests/web && npm ci --no-audit --no-fund --loglevel=error --fetch-retries=2 --fetch-retry-mintimeout=1000 \
    --fetch-retry-maxtimeout=4000 --fetch-timeout=60000) >build/npm.log 2>&1; then
    return 0
  fi
  if grep -Eq 'ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ECONNRESET|ETIMEDOUT|ENETUNREACH|EHOSTUNREACH|network|certificate|CERT' \
    build/npm.log; then
    echo "the npm registry could not be reached: the browser cases need playwright-core and puppeteer-core (npm's output: build/npm.log)"
  else
    echo "npm could not install the browser tests' modules: $(grep -m1 -i 'err' build/npm.log || tail -n1 build/npm.log)"
  fi
  return 1
}

# run_web_engines SITE-DIR DESKTOP-BIN-DIR WORK-DIR: the browser cases in
# Chromium, Firefox and WebKit, side by side (each engine has its own
# server, sound server, display and WORK-DIR/ENGINE, and its log in
# WORK-DIR/ENGINE.log), then each engine's log with its wall time, and one
# closing "web: N passed, M failed" line (", K skipped" when cases were
# skipped) for the three. Status 1 when any case failed.
# ORMEL_WEB_ENGINES="chromium webkit" picks engines.
run_web_engines() {
  local site=$1 bin=$2 work=$3 engine status=0 passed=0 failed=0 skipped=0 p f k
  local engines=${ORMEL_WEB_ENGINES:-chromium firefox webkit}
  local -A pids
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

# CTest's results, read from what it printed (a run with
# --repeat until-pass:2 and --output-on-failure):
# ctest_counts LOG: "PASSED FAILED SKIPPED", or nothing when LOG holds no
# summary (CTest did not finish).
ctest_counts() {
  local failed total skipped
  read -r failed total <<<"$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$1" |
    tail -n1)"
  [ -n "$total" ] || return 0
  skipped=$(sed -n '/^The following tests did not run:/,/^$/p' "$1" | grep -c '(Skipped)$')
  echo "$((total - failed - skipped)) $failed $skipped"
}

# ctest_flaky LOG: the names of the tests that failed once and passed when
# run again, one a line.
ctest_flaky() {
  local failed_once finally_failed
  failed_once=$(grep -v '\*\*\*Skipped' "$1" | sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*.*/\1/p' | sort -u)
  finally_failed=$(sed -n '/^The following tests FAILED:/,/^$/s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$1" | sort -u)
  comm -23 <(echo "$failed_once" | sed '/^$/d') <(echo "$finally_failed" | sed '/^$/d')
}

# ctest_progress LOG: how far the CTest run that writes LOG is.
ctest_progress() {
  local done total
  read -r done total <<<"$(sed -n 's|^ *\([0-9]*\)/\([0-9]*\) Test .*|\1 \2|p' "$1" | tail -n1)"
  if [ -n "$total" ]; then
    echo "$done of $total tests done"
  elif grep -q '^ *Start ' "$1"; then
    echo "the first tests are running"
  else
    echo "listing the test programs' cases"
  fi
}

# ctest_time LOG: the test times CTest printed, summed, in seconds.
ctest_time() {
  sed -n 's/.*Test *#[0-9]*: .* \([0-9.]*\) sec$/\1/p' "$1" | awk '{ s += $1 } END { printf "%.0f\n", s }'
}
