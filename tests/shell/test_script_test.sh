#!/usr/bin/env bash
# test_script_test.sh SOURCE-DIR CASE: test.sh's own behaviour.
#   list    --list names the stages in the order in which the header of
#           test.sh and the README's Tests section describe them; an
#           unknown stage stops it with status 2 before anything runs
#   stages  on a copy of the scripts without sources (every build fails at
#           once) and with empty package lists, the stages named run in
#           that order, each although the one before failed; each counts
#           its failed build as one failed case with the reason, and the
#           closing line counts them: status 1
#   ctest   what test.sh reads from a real CTest run with a second try for
#           failed cases: passed, failed and skipped cases, and the case
#           that passed only on its second run
#   npm     the npm registry out of reach: fetching playwright-core fails
#           with one line that says so (skipped, status 77, without npm)
set -u
source_dir=$1
case_name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  [ -n "${output:-}" ] && { echo "--- output:"; echo "$output"; }
  failures=$((failures + 1))
}

case $case_name in
  list)
    listed=$("$source_dir/test.sh" --list | awk '{ print $1 }' | tr '\n' ' ')
    header=$(sed -n '2,/--list/s/^#   \([a-z][a-z-]*\) .*/\1/p' "$source_dir/test.sh" | tr '\n' ' ')
    readme=$(sed -n '/^## Tests/,/^## /s/^[0-9]*\. `\([a-z-]*\)`.*/\1/p' "$source_dir/README.md" | tr '\n' ' ')
    [ "$listed" = "release asan gl-layer fuzz tsan web windows dist " ] || fail "--list gives: $listed"
    [ "$header" = "$listed" ] || fail "the header of test.sh lists: $header"
    [ "$readme" = "$listed" ] || fail "the README lists: $readme"
    output=$("$source_dir/test.sh" release no-such-stage 2>&1)
    status=$?
    [ "$status" -eq 2 ] || fail "an unknown stage gave status $status"
    [[ "$output" == "test.sh: no stage 'no-such-stage'; the stages are: release asan"* ]] ||
      fail "an unknown stage is not named"
    ;;
  stages)
    cp "$source_dir/test.sh" "$work/"
    mkdir "$work/.ci"
    cp "$source_dir"/.ci/*.sh "$work/.ci/"
    for list in "$source_dir"/.ci/packages-*.txt; do : >"$work/.ci/$(basename "$list")"; done
    output=$("$work/test.sh" tsan release 2>&1)
    status=$?
    [ "$status" -eq 1 ] || fail "exit status $status"
    [ "$(grep '^== [a-z-]*:' <<<"$output" | cut -d: -f1 | tr '\n' ' ')" = "== tsan == release " ] ||
      fail "the stages did not run as named"
    results=$(sed -n '/^== Results$/,$p' <<<"$output")
    expected="== Results
tsan      FAILED  0 passed, 1 failed, 0 skipped in 0m0?s
          the ThreadSanitizer build in build-tsan/ failed
release   FAILED  0 passed, 1 failed, 0 skipped in 0m0?s
          the build in build/ failed
tests: 0 passed, 2 failed, 0 skipped"
    # shellcheck disable=SC2053 # the expected text is a pattern: the times vary
    [[ "$results" == $expected ]] || fail "the closing lines differ from:
$expected"
    ;;
  ctest)
    . "$source_dir/.ci/common.sh"
    mkdir "$work/suite"
    cat >"$work/suite/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(suite NONE)
enable_testing()
add_test(NAME Suite.Passes COMMAND true)
add_test(NAME Suite.Fails COMMAND false)
add_test(NAME Suite.Skips COMMAND echo "[  SKIPPED ] not here")
set_tests_properties(Suite.Skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
add_test(NAME Suite.PassesSecondTime COMMAND sh -c "[ -f tried ] || { touch tried; exit 1; }")
EOF
    cmake -S "$work/suite" -B "$work/build" >/dev/null || fail "the suite does not configure"
    ctest --test-dir "$work/build" --output-on-failure --repeat until-pass:2 >"$work/ctest.log" 2>&1
    output=$(cat "$work/ctest.log")
    [ "$(ctest_counts "$work/ctest.log")" = "2 1 1" ] || fail "counts: $(ctest_counts "$work/ctest.log")"
    [ "$(ctest_flaky "$work/ctest.log")" = Suite.PassesSecondTime ] || fail "flaky: $(ctest_flaky "$work/ctest.log")"
    : >"$work/empty.log"
    [ -z "$(ctest_counts "$work/empty.log")" ] || fail "counts from a log without a summary"
    ;;
  npm)
    command -v npm >/dev/null 2>&1 || { echo "npm is not installed"; exit 77; }
    mkdir -p "$work/tests/web"
    cp "$source_dir"/tests/web/package*.json "$work/tests/web/"
    cp -r "$source_dir/.ci" "$work/"
    # Port 9 (discard) on this machine: nothing listens there.
    output=$(cd "$work" && . .ci/common.sh && npm_config_registry=http://127.0.0.1:9/ ensure_web_modules)
    status=$?
    [ "$status" -eq 1 ] || fail "exit status $status"
    [ "$output" = "the npm registry could not be reached: the browser cases need playwright-core and puppeteer-core (npm's output: build/npm.log)" ] ||
      fail "not the one line"
    ;;
  *)
    echo "no case $case_name"
    exit 2
    ;;
esac
[ "$failures" -eq 0 ] && echo PASS
