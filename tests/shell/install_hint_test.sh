#!/usr/bin/env bash
# install_hint_test.sh SOURCE-DIR: the package check of run.sh and test.sh,
# run as a user without root rights on a list naming a missing package,
# must stop with status 1 and print an install command that works on a
# minimal Debian (su, which needs no sudo), and the sudo form beside it.
# Run as root, it drops to the unprivileged user nobody for the check.
set -u
source_dir=$1
# The unprivileged user must reach the folder, which the build tree (under a
# home folder, say) may not allow: it goes to /tmp and is removed at exit.
work=$(mktemp -d /tmp/ormel-install-hint.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/.ci"
cp "$source_dir/.ci/common.sh" "$work/.ci/"
echo "ormel-no-such-package" >"$work/.ci/packages.txt"
chmod -R a+rX "$work"

check='cd "$1" && . .ci/common.sh && ensure_packages'
if [ "$(id -u)" -eq 0 ]; then
  output=$(setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c "$check" check "$work" 2>&1)
else
  output=$(bash -c "$check" check "$work" 2>&1)
fi
status=$?

command="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ormel-no-such-package"
fail() { echo "FAIL: $*"; echo "--- output:"; echo "$output"; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status"
grep -qxF "  su -c '$command'" <<<"$output" || fail "no su command"
grep -qxF "  sudo sh -c '$command'" <<<"$output" || fail "no sudo command"
echo PASS
