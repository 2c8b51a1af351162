#!/usr/bin/env bash
# release_test.sh: what .ci/release.sh makes of small fixtures.
#   version  git describe's answers as the release's names: no tag, a
#            version tag, commits after it, a tag that is no version, a
#            prerelease tag
#   packing  one folder staged twice, under other umasks, file times and
#            creation orders, packed in other time zones, gives the same
#            .tar.gz and .zip; every
#            entry is dated the given time, owned by 0, mode 755 or 644,
#            in sorted order
#   checks   the checks of the binaries turn away an ELF program that
#            asks for glibc 2.36, one that needs a bundled library but
#            does not look in its own folder, an .exe that imports a DLL
#            Windows lacks, and a file that holds the build's path; and
#            let the well-made ones pass
#   readme   the Linux README's apt-get command gives back the packages of
#            release/linux-packages.txt, in order; no README keeps a
#            placeholder
# One line per case, "ok   NAME" or "FAIL NAME: why"; status 1 if any
# failed.
set -uo pipefail
root_dir=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root_dir" || exit 1
. .ci/release.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
problems=()
# problem WHY: the running case failed for this reason (command || problem WHY).
problem() { problems+=("$1"); }
close_case() {
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: $(printf '%s; ' "${problems[@]}")"
    status=1
  fi
  problems=()
}

# --- version
repo=$work/repo
git init -q "$repo"
commit() {
  git -C "$repo" -c user.name=Tester -c user.email=tester@example.invalid commit -q --allow-empty -m "$1"
}
version_is() {
  local got
  got=$(cd "$repo" && release_version)
  [ "$got" = "$1" ] || problem "$2: '$got', not '$1'"
}
short() { git -C "$repo" rev-parse --short=7 HEAD; }
commit one
version_is "0.0.0-1-g$(short)" "one commit, no tag"
commit two
version_is "0.0.0-2-g$(short)" "two commits, no tag"
git -C "$repo" tag v1.0.0
version_is 1.0.0 "at tag v1.0.0"
commit three
commit four
version_is "1.0.0-2-g$(short)" "two commits after v1.0.0"
git -C "$repo" tag nightly
version_is "1.0.0-2-g$(short)" "a tag that is no version"
git -C "$repo" -c user.name=Tester -c user.email=tester@example.invalid tag -a -m rc v1.1.0-rc1
version_is 1.1.0-rc1 "at an annotated prerelease tag"
close_case version

# --- packing
epoch=1700000000
# stage DIR UMASK ORDER: the fixture folder, made under UMASK, its files
# created in ORDER (forward or backward), with today's times.
stage() {
  local dir=$1/ormel-9.9.9-test files=(bin/prog notes.txt licences/a.txt licences/b.txt zz.txt) file
  [ "$3" = backward ] && files=(zz.txt licences/b.txt licences/a.txt notes.txt bin/prog)
  (
    umask "$2"
    mkdir -p "$dir/bin" "$dir/licences"
    for file in "${files[@]}"; do
      printf '%s\n' "$file" >"$dir/$file"
      sleep 0.01
    done
    chmod 700 "$dir/bin/prog"
  )
  release_fix_modes "$dir" bin/prog
  echo "$dir"
}
first=$(stage "$work/a" 022 forward)
second=$(stage "$work/b" 077 backward)
touch -d '2001-02-03 04:05:06' "$second/notes.txt"
# The second packing runs in another time zone, three hours off.
for run in a b; do
  dir=$first zone=UTC0
  [ "$run" = b ] && dir=$second zone=XYZ+3
  TZ=$zone release_pack_tar "$dir" "$epoch" "$work/$run.tar.gz" || problem "tar $run failed"
  TZ=$zone release_pack_zip "$dir" "$epoch" "$work/$run.zip" || problem "zip $run failed"
done
cmp -s "$work/a.tar.gz" "$work/b.tar.gz" || problem "the two .tar.gz differ"
cmp -s "$work/a.zip" "$work/b.zip" || problem "the two .zip differ"
expected_names="ormel-9.9.9-test/
ormel-9.9.9-test/bin/
ormel-9.9.9-test/bin/prog
ormel-9.9.9-test/licences/
ormel-9.9.9-test/licences/a.txt
ormel-9.9.9-test/licences/b.txt
ormel-9.9.9-test/notes.txt
ormel-9.9.9-test/zz.txt"
[ "$(tar -tzf "$work/a.tar.gz")" = "$expected_names" ] || problem "the .tar.gz entries: $(tar -tzf "$work/a.tar.gz" | xargs)"
[ "$(unzip -Z1 "$work/a.zip")" = "$expected_names" ] || problem "the .zip entries: $(unzip -Z1 "$work/a.zip" | xargs)"
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
while read -r mode owner _ day time name; do
  [ "$owner" = 0/0 ] || problem "$name is owned by $owner"
  [ "$day $time" = "$stamp" ] || problem "$name is dated $day $time in the .tar.gz"
  case $name in
    */ | */bin/prog) [ "$mode" = drwxr-xr-x ] || [ "$mode" = -rwxr-xr-x ] || problem "$name has mode $mode" ;;
    *) [ "$mode" = -rw-r--r-- ] || problem "$name has mode $mode" ;;
  esac
done < <(TZ=UTC tar -tvzf "$work/a.tar.gz")
zip_stamp=$(TZ=UTC date -d "@$epoch" '+%Y%m%d.%H%M%S')
while read -r mode _ _ _ _ _ time name; do
  [ "$time" = "$zip_stamp" ] || problem "$name is dated $time in the .zip"
  case $name in
    */ | */bin/prog) [ "$mode" = drwxr-xr-x ] || [ "$mode" = -rwxr-xr-x ] || problem "$name has mode $mode in the .zip" ;;
    *) [ "$mode" = -rw-r--r-- ] || problem "$name has mode $mode in the .zip" ;;
  esac
done < <(TZ=UTC unzip -ZT "$work/a.zip" | grep -E '^[d-]')
close_case packing

# --- checks
fixtures=$work/fixtures
mkdir -p "$fixtures/plain" "$fixtures/new-glibc" "$fixtures/no-origin" "$fixtures/origin" "$fixtures/windows-ok" \
  "$fixtures/windows-dll" "$fixtures/path"
echo 'int main(void) { return 0; }' >"$fixtures/main.c"
echo '#include <stdlib.h>
int main(void) { return (int)(arc4random() & 1); }' >"$fixtures/arc4random.c"
echo 'int bundled(void) { return 1; }' >"$fixtures/bundled.c"
echo 'int bundled(void); int main(void) { return bundled(); }' >"$fixtures/uses.c"
soname=${release_linux_bundled[0]%%:*}
cc -o "$fixtures/plain/prog" "$fixtures/main.c" &&
  cc -o "$fixtures/new-glibc/prog" "$fixtures/arc4random.c" &&
  cc -shared -fPIC -Wl,-soname,"$soname" -o "$fixtures/$soname" "$fixtures/bundled.c" &&
  cc -o "$fixtures/no-origin/prog" "$fixtures/uses.c" "$fixtures/$soname" &&
  cc -Wl,--enable-new-dtags -Wl,-rpath,'$ORIGIN' -o "$fixtures/origin/prog" "$fixtures/uses.c" "$fixtures/$soname" ||
  problem "the Linux fixtures did not build"
"$release_mingw-gcc" -o "$fixtures/windows-ok/prog.exe" "$fixtures/main.c" &&
  "$release_mingw-gcc" -shared -o "$fixtures/extra.dll" "$fixtures/bundled.c" &&
  "$release_mingw-gcc" -o "$fixtures/windows-dll/prog.exe" "$fixtures/uses.c" "$fixtures/extra.dll" ||
  problem "the Windows fixtures did not build"
echo "built in $work/tree" >"$fixtures/path/notes.txt"
# passes CHECK DIR / refuses CHECK DIR WORDS: the check's verdict, and
# what its refusal must say.
passes() { "$1" "$fixtures/$2" >/dev/null || problem "$1 refused $2"; }
refuses() {
  local said
  said=$("$1" "$fixtures/$2" 2>&1) && problem "$1 let $2 pass"
  [[ "$said" == *"$3"* ]] || problem "$1 on $2 said '$said', not '$3'"
}
passes release_check_linux plain
passes release_check_linux origin
refuses release_check_linux new-glibc "needs glibc 2.36, newer than 2.35"
refuses release_check_linux no-origin "needs a bundled library but does not look beside itself"
passes release_check_windows windows-ok
refuses release_check_windows windows-dll "imports extra.dll"
release_check_no_path "$work/elsewhere" "$fixtures/path" >/dev/null || problem "the path check refused another path"
said=$(release_check_no_path "$work/tree" "$fixtures/path") && problem "the path check let the build's path pass"
[[ "$said" == *"notes.txt"* ]] || problem "the path check did not name the file: $said"
close_case checks

# --- readme
listed=$(sed -e 's/#.*//' release/linux-packages.txt | xargs -n1)
release_readme release/linux-README.txt VERSION 9.9.9 PACKAGES "$(release_install_command)" >"$work/linux-README.txt"
[ "$(release_readme_packages "$work/linux-README.txt")" = "$listed" ] ||
  problem "the README's command gives: $(release_readme_packages "$work/linux-README.txt" | xargs)"
release_readme release/windows-README.txt VERSION 9.9.9 DLLS "kernel32, user32" >"$work/windows-README.txt"
release_readme release/web-README.txt VERSION 9.9.9 FILES "    index.html" COMPRESSED "" >"$work/web-README.txt"
for file in "$work"/*-README.txt; do
  grep -q '@[A-Z]*@' "$file" && problem "$(basename "$file") keeps $(grep -o '@[A-Z]*@' "$file" | xargs)"
  grep -q 'Ormel 9\.9\.9 ' "$file" || problem "$(basename "$file") does not name the version"
done
close_case readme

exit "$status"
