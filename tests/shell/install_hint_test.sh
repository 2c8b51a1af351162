#!/usr/bin/env bash
# install_hint_test.sh SOURCE-DIR: what each command of run.sh, test.sh and
# build-windows.sh asks of a user without root rights. Before it does
# anything else, a command names in one message every missing package it
# will need, whatever stage or step needs it, with an install command that
# works on a minimal Debian (su, which needs no sudo) and the sudo form
# beside it, and stops with status 1: nothing before the message, nothing
# after it. Run on a copy of the scripts whose package lists each name one
# package that does not exist and one that is installed (bash, never named).
# Run as root, it drops to the unprivileged user nobody.
set -u
source_dir=$1
# The unprivileged user must reach the folder, which the build tree (under a
# home folder, say) may not allow: it goes to /tmp and is removed at exit.
work=$(mktemp -d /tmp/ormel-install-hint.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/run.sh" "$source_dir/test.sh" "$source_dir/build-windows.sh" "$work/"
mkdir "$work/.ci"
cp "$source_dir"/.ci/*.sh "$work/.ci/"
for list in "$source_dir"/.ci/packages-*.txt; do
  purpose=$(basename "$list" .txt)
  printf 'bash\normel-missing-%s\n' "${purpose#packages-}" >"$work/.ci/$(basename "$list")"
done
chmod -R a+rX "$work"

# as_user VARIABLE=VALUE... COMMAND...: COMMAND in the copy, without root
# rights, in an environment of only these variables and PATH.
as_user() {
  local drop=()
  [ "$(id -u)" -eq 0 ] && drop=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  (cd "$work" && "${drop[@]}" env -i PATH="$PATH" HOME=/ "$@" 2>&1)
}

failures=0
fail() {
  echo "FAIL: $*"
  echo "--- output:"
  echo "$output"
  failures=$((failures + 1))
}

# The command, the variables it runs with, and the purposes of the lists
# whose packages it must ask for, in order.
cases=(
  "./run.sh|DISPLAY=:9|build"
  "./run.sh||build record"
  "./run.sh web||build web"
  "./run.sh windows|DISPLAY=:9|build windows"
  "./run.sh dist||build windows web dist"
  "./run.sh dist --with-video||build windows web dist record"
  "./build-windows.sh||build windows"
  "./test.sh||build test web web-engines windows dist dist-test"
  "./test.sh|ORMEL_SKIP_WINDOWS=1|build test web web-engines"
  "./test.sh fuzz tsan||build test"
  "./test.sh windows|ORMEL_SKIP_WINDOWS=1|build test windows"
  "./test.sh dist||build test web web-engines windows dist dist-test"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r command variables purposes <<<"$entry"
  packages=""
  for purpose in $purposes; do packages+=" ormel-missing-$purpose"; done
  install="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends${packages}"
  expected="These packages are missing:${packages}
Install them as root, then run this again:
  su -c '$install'
or, where sudo is set up:
  sudo sh -c '$install'"
  # shellcheck disable=SC2086 # the variables and the command are words
  output=$(as_user $variables $command)
  status=$?
  [ "$status" -eq 1 ] || fail "$command ($variables): exit status $status"
  [ "$output" = "$expected" ] || fail "$command ($variables): not the one message for$packages"
done

# Without a display ./run.sh windows cannot run what it would build: it
# says what it needs, once, and neither installs nor builds.
output=$(as_user ./run.sh windows)
status=$?
[ "$status" -eq 1 ] || fail "./run.sh windows without a display: exit status $status"
[ "$(wc -l <<<"$output")" -eq 1 ] || fail "./run.sh windows without a display: more than one line"
[[ "$output" == *"needs an X display"*"./build-windows.sh"* ]] || fail "./run.sh windows without a display: no reason"

[ "$failures" -eq 0 ] && echo PASS
