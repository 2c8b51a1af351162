# release.sh: the release a viewer downloads, made by ./run.sh dist and
# tested by the dist stage of test.sh. Sourced after common.sh, with the
# repository root as the working directory.
#
#   make_release dist                # HEAD's release, built afresh, into dist/
#   make_release dist --with-video   # the same and the recorded show
#   version=$(release_version)       # 1.0.0 at tag v1.0.0
#
# make_release exports the commit into a temporary folder, so that neither
# local edits nor old builds reach the release, and runs the export's own
# copy of this file there (release_from_tree): it builds the Linux
# programs, the Windows ones and the web site, checks what each binary
# needs, and writes into the folder named:
#   ormel-VERSION-linux-x86_64.tar.gz  the programs, with SDL2 and GLU beside them
#   ormel-VERSION-windows-x86_64.zip   the .exe files, stripped
#   ormel-VERSION-web.zip              the static site with its compressed copies
#   ormel-VERSION.mp4                  the recorded show (--with-video)
#   SHA256SUMS
# Each archive holds one folder of its own name with README.txt (made from
# release/), LICENSE.txt and the licences of what it ships. Every entry has
# the commit's time, owner 0 and a fixed mode, in sorted order, and the
# builds embed no path of the folder they ran in, so two runs from the same
# commit give the same bytes.

release_linux_programs=(ormel ormel-bench ormel-bench-baseline ormel-capture ormel-dump ormel-songc ormel-songwav)
release_windows_programs=(ormel ormel-capture ormel-dump ormel-songc ormel-songwav)
# Shared libraries a Debian 12 or Ubuntu 22.04 desktop may lack, shipped
# beside the Linux programs (which look in their own folder first), as
# SONAME:NAME, NAME naming the licence file.
release_linux_bundled=(libSDL2-2.0.so.0:SDL2 libGLU.so.1:GLU)
# The newest symbol versions a Linux file may ask for: Ubuntu 22.04's glibc
# and its C++ library (GCC 12's).
release_glibc_max=2.35
release_glibcxx_max=3.4.30
# The DLLs an .exe may import: the ones every Windows has. Everything else
# (the C and C++ runtimes, threads, zlib) is linked in.
release_windows_dlls="advapi32.dll dsound.dll gdi32.dll glu32.dll kernel32.dll msvcrt.dll opengl32.dll user32.dll winmm.dll"
release_mingw=x86_64-w64-mingw32

# release_version: the version the archives are named by, from git
# describe: 1.0.0 at tag v1.0.0, 1.0.0-3-gHASH three commits after it, and
# without such a tag 0.0.0-N-gHASH, N the number of commits.
release_version() {
  local described
  if described=$(git describe --tags --match 'v[0-9]*' --abbrev=7 2>/dev/null); then
    echo "${described#v}"
  else
    echo "0.0.0-$(git rev-list --count HEAD)-g$(git rev-parse --short=7 HEAD)"
  fi
}

# make_release OUT [--with-video]: HEAD's release into OUT, which it
# replaces once everything is written. Status 1 with a message on failure.
make_release() {
  local out=$1 video=${2:-} version epoch commit work status=0
  version=$(release_version) || return 1
  epoch=$(git log -1 --format=%ct HEAD)
  commit=$(git rev-parse --short=7 HEAD)
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "Local changes are left out: the release is built from commit $commit as committed."
  fi
  mkdir -p "$(dirname "$out")"
  out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
  work=$(mktemp -d)
  # An interruption leaves neither the export nor a part of OUT.
  trap 'rm -rf "$work" "$out.part-$$"' EXIT
  mkdir "$work/ormel"
  echo "Exporting commit $commit into $work/ormel, release $version"
  git archive --format=tar HEAD | tar -x -C "$work/ormel" || status=1
  if [ "$status" -eq 0 ]; then
    (cd "$work/ormel" && . .ci/common.sh && . .ci/release.sh &&
      release_from_tree "$out.part-$$" "$version" "$epoch" "$video") || status=1
  fi
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    rm -rf "$out.part-$$"
    trap - EXIT
    echo "The release was not made."
    return 1
  fi
  rm -rf "$out"
  mv "$out.part-$$" "$out"
  trap - EXIT
  echo "The release $version is in $out:"
  (cd "$out" && stat -c '%n %s' ormel-* | awk '{ printf "  %-42s %7.0f kB\n", $1, $2 / 1000 }')
  echo "SHA256SUMS:"
  sed 's/^/  /' "$out/SHA256SUMS"
}

# release_from_tree OUT VERSION EPOCH [--with-video]: in an exported tree,
# builds, stages, checks and packs everything into OUT.
release_from_tree() {
  local out=$1 version=$2 epoch=$3 video=${4:-} stage=$PWD/stage
  mkdir -p "$out" "$stage"
  # The time the tools write where a file format wants one (the header of
  # an .exe that strip rewrites): the commit's.
  export SOURCE_DATE_EPOCH=$epoch
  release_build || { echo "release: the build failed"; return 1; }
  release_stage_linux build "$stage/ormel-$version-linux-x86_64" "$version" &&
    release_stage_windows build-windows "$stage/ormel-$version-windows-x86_64" "$version" &&
    release_stage_web build-web/site "$stage/ormel-$version-web" "$version" || return 1
  release_check_no_path "$PWD" "$stage" || return 1
  release_pack_tar "$stage/ormel-$version-linux-x86_64" "$epoch" "$out/ormel-$version-linux-x86_64.tar.gz" &&
    release_pack_zip "$stage/ormel-$version-windows-x86_64" "$epoch" "$out/ormel-$version-windows-x86_64.zip" &&
    release_pack_zip "$stage/ormel-$version-web" "$epoch" "$out/ormel-$version-web.zip" || return 1
  if [ -n "$video" ]; then
    echo "Recording the show into ormel-$version.mp4"
    SDL_AUDIODRIVER=dummy build/bin/ormel-capture "$out/ormel-$version.mp4" ||
      { echo "release: the recording failed"; return 1; }
  fi
  (cd "$out" && LC_ALL=C sha256sum -- ormel-* >SHA256SUMS)
}

# release_build: the Linux programs (and the font baker the site needs) in
# build/, the Windows programs in build-windows/, the site in build-web/.
release_build() {
  echo "Building the Linux programs"
  build_targets build -- "${release_linux_programs[@]}" ormel-fontbake || return 1
  echo "Building the Windows programs"
  build_targets build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DORMEL_HOST_SONGC="$PWD/build/bin/ormel-songc" -- "${release_windows_programs[@]}" || return 1
  echo "Building the web site"
  build_web
}

# release_stage_linux BUILD DIR VERSION: the stripped programs of BUILD/bin,
# the bundled libraries (the files the programs load on this machine) with
# their Debian copyright files as licences, the README and our licence.
release_stage_linux() {
  local build=$1 dir=$2 version=$3 program entry soname name library
  mkdir -p "$dir/licences"
  for program in "${release_linux_programs[@]}"; do
    strip --strip-all -o "$dir/$program" "$build/bin/$program" || return 1
  done
  for entry in "${release_linux_bundled[@]}"; do
    soname=${entry%%:*} name=${entry#*:}
    library=$(ldd "$build/bin/ormel" | awk -v soname="$soname" '$1 == soname { print $3 }')
    [ -f "$library" ] || { echo "release: ormel does not load $soname here"; return 1; }
    library=$(readlink -f "$library")
    cp "$library" "$dir/$soname"
    release_copyright_of "$library" "$dir/licences/$name.txt" || return 1
  done
  cp LICENSE "$dir/LICENSE.txt"
  cp content/ormel.song "$dir/ormel.song"
  release_readme release/linux-README.txt VERSION "$version" PACKAGES "$(release_install_command)" >"$dir/README.txt"
  release_fix_modes "$dir" "${release_linux_programs[@]}"
  release_check_linux "$dir"
}

# release_stage_windows BUILD DIR VERSION: the .exe files of BUILD/bin,
# stripped, the licences of the runtimes linked into them (the C++ and GCC
# runtimes, MinGW-w64's C runtime and threads, and zlib where an .exe holds
# it), the README with Windows line ends and our licence.
release_stage_windows() {
  local build=$1 dir=$2 version=$3 program compiler=$release_mingw-g++-posix
  mkdir -p "$dir/licences"
  for program in "${release_windows_programs[@]}"; do
    "$release_mingw-strip" --strip-all -o "$dir/$program.exe" "$build/bin/$program.exe" || return 1
  done
  release_check_windows "$dir" || return 1
  release_copyright_of "$("$compiler" -print-file-name=libstdc++.a)" "$dir/licences/gcc-runtime.txt" &&
    release_copyright_of "$("$compiler" -print-file-name=libwinpthread.a)" "$dir/licences/mingw-w64.txt" ||
    return 1
  if grep -aqE 'inflate 1\.[0-9.]+ Copyright' "$dir"/*.exe; then
    release_copyright_of "$("$compiler" -print-file-name=libz.a)" "$dir/licences/zlib.txt" || return 1
  fi
  sed 's/$/\r/' LICENSE >"$dir/LICENSE.txt"
  cp content/ormel.song "$dir/ormel.song"
  release_readme release/windows-README.txt VERSION "$version" DLLS "$(release_windows_imports "$dir" | paste -sd, | sed 's/,/, /g')" |
    sed 's/$/\r/' >"$dir/README.txt"
  release_fix_modes "$dir" "${release_windows_programs[@]/%/.exe}"
}

# release_stage_web SITE DIR VERSION: the site as the build left it (with
# its compressed copies and the font's licence), the licence of the C and
# C++ libraries compiled into ormel.wasm, the README and our licence.
release_stage_web() {
  local site=$1 dir=$2 version=$3
  mkdir -p "$dir/licences"
  cp -R "$site/." "$dir/"
  release_copyright_of "$(command -v emcc)" "$dir/licences/emscripten.txt" || return 1
  cp LICENSE "$dir/LICENSE.txt"
  release_readme release/web-README.txt VERSION "$version" FILES "$(release_site_files "$site")" \
    COMPRESSED "$(release_site_copies "$site")" >"$dir/README.txt"
  release_fix_modes "$dir"
}

# release_site_files SITE: the site's files with their sizes, for the web
# README.
release_site_files() {
  (cd "$1" && find . -type f -printf '%P %s\n' | LC_ALL=C sort |
    awk '{ printf "    %-24s %9d bytes\n", $1, $2 }')
}

# release_site_copies SITE: what the web README says of the compressed
# copies beside the site's files, nothing when the build made none.
release_site_copies() {
  [ -f "$1/ormel.wasm.gz" ] || return 0
  local wasm gzipped
  wasm=$(stat -c %s "$1/ormel.wasm") gzipped=$(stat -c %s "$1/ormel.wasm.gz")
  cat <<TEXT
The files that compress well have compressed copies beside them, made
when the site was built: NAME.gz (gzip) and, where present, NAME.br
(brotli). A server that sends such a copy to a browser that accepts it
saves most of the download (ormel.wasm: $wasm bytes, $gzipped gzipped);
elsewhere the copies do no harm, and a host that compresses by itself can
leave them out.
TEXT
}

# release_copyright_of FILE OUT: the Debian copyright file of the package
# that installed FILE, as OUT.
release_copyright_of() {
  local package
  package=$(dpkg -S "$(readlink -f "$1")" 2>/dev/null | head -n1 | cut -d: -f1)
  if [ -z "$package" ] || [ ! -f "/usr/share/doc/$package/copyright" ]; then
    echo "release: no package's copyright file for $1"
    return 1
  fi
  cp "/usr/share/doc/$package/copyright" "$2"
}

# release_readme TEMPLATE [NAME TEXT]...: the template with every @NAME@
# replaced by TEXT. A line that is only @NAME@ is a paragraph: TEXT and a
# blank line, or nothing when TEXT is empty.
release_readme() {
  local template=$1 names="" texts=()
  shift
  while [ $# -ge 2 ]; do
    names+=" $1" texts+=("RELEASE_TEXT_$1=$2")
    shift 2
  done
  env NAMES="$names" "${texts[@]}" awk '
    BEGIN { count = split(ENVIRON["NAMES"], names, " ") }
    {
      for (i = 1; i <= count; i++) {
        key = "@" names[i] "@"
        text = ENVIRON["RELEASE_TEXT_" names[i]]
        if ($0 == key) {
          if (text != "") print text "\n"
          next
        }
        line = ""
        while ((at = index($0, key)) > 0) {
          line = line substr($0, 1, at - 1) text
          $0 = substr($0, at + length(key))
        }
        $0 = line $0
      }
      print
    }' "$template"
}

# release_install_command: the apt-get command that installs the Linux
# viewer's packages (release/linux-packages.txt), continued over lines.
release_install_command() {
  echo "    sudo apt-get install \\"
  sed -e 's/#.*//' release/linux-packages.txt | xargs | fold -s -w 66 | sed -e 's/ *$//' -e 's/^/      /' \
    -e '$!s/$/ \\/'
}

# release_readme_packages README: the packages of the apt-get command that
# a Linux README shows, one a line.
release_readme_packages() {
  sed -n '/sudo apt-get install \\$/,/[^\\]$/p' "$1" | sed -e '1d' -e 's/\\$//' | xargs -n1
}

# release_fix_modes DIR [PROGRAM...]: folders 755, the programs 755, every
# other file 644, whatever the umask and the build made of them.
release_fix_modes() {
  local dir=$1 program
  shift
  find "$dir" -type d -exec chmod 755 {} +
  find "$dir" -type f -exec chmod 644 {} +
  for program in "$@"; do chmod 755 "$dir/$program"; done
}

# release_check_linux DIR: every ELF file in DIR asks for glibc and C++
# library symbols no newer than Ubuntu 22.04 has, and every program that
# needs a bundled library finds it in its own folder.
release_check_linux() {
  local file newest headers needed
  for file in "$1"/*; do
    [ -f "$file" ] && cmp -s -n 4 "$file" <(printf '\177ELF') || continue
    newest=$(release_newest_version "$file" GLIBC)
    release_version_at_most "$newest" "$release_glibc_max" ||
      { echo "release: $(basename "$file") needs glibc $newest, newer than $release_glibc_max"; return 1; }
    newest=$(release_newest_version "$file" GLIBCXX)
    release_version_at_most "$newest" "$release_glibcxx_max" ||
      { echo "release: $(basename "$file") needs GLIBCXX_$newest, newer than $release_glibcxx_max"; return 1; }
    # Read whole before grep -q looks: a writer cut off by it would fail
    # the pipeline.
    headers=$(objdump -p "$file")
    needed=$(awk '$1 == "NEEDED" { print $2 }' <<<"$headers")
    if grep -qxF -f <(printf '%s\n' "${release_linux_bundled[@]%%:*}") <<<"$needed" &&
      ! grep -qE '^ *(RUNPATH|RPATH) +\$ORIGIN$' <<<"$headers"; then
      echo "release: $(basename "$file") needs a bundled library but does not look beside itself"
      return 1
    fi
  done
}

# release_newest_version FILE PREFIX: the newest PREFIX_x.y symbol version
# FILE asks for (0 for none).
release_newest_version() {
  objdump -T "$1" | grep -o "${2}_[0-9][0-9.]*" | sed "s/^${2}_//" | sort -V | tail -n1 | grep . || echo 0
}

release_version_at_most() { [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -n1)" = "$2" ]; }

# release_check_windows DIR: every .exe imports only Windows' own DLLs.
release_check_windows() {
  local file dll
  for file in "$1"/*.exe; do
    for dll in $(release_windows_imports "$file"); do
      [[ " $release_windows_dlls " == *" $dll.dll "* ]] ||
        { echo "release: $(basename "$file") imports $dll.dll, which Windows does not have"; return 1; }
    done
  done
}

# release_windows_imports FILE-OR-DIR: the DLLs that the .exe, or every .exe
# in the folder, imports, lower case without .dll, sorted, one a line.
release_windows_imports() {
  local files=("$1")
  [ -d "$1" ] && files=("$1"/*.exe)
  "$release_mingw-objdump" -p "${files[@]}" | awk '/DLL Name:/ { sub(/\.[dD][lL][lL]$/, "", $3); print tolower($3) }' |
    LC_ALL=C sort -u
}

# release_check_no_path TREE DIR: no file in DIR holds the path of TREE,
# the folder it was built in.
release_check_no_path() {
  local found
  found=$(grep -rlaF "$1" "$2")
  [ -z "$found" ] || { echo "release: these files hold the build's path $1: $found"; return 1; }
}

# release_fix_times DIR EPOCH: every entry of DIR dated EPOCH.
release_fix_times() { find "$1" -exec touch -h -d "@$2" {} +; }

# release_pack_tar DIR EPOCH OUT: DIR as OUT, a .tar.gz whose one folder is
# DIR's name: entries sorted, dated EPOCH, owner and group 0, no names.
release_pack_tar() {
  release_fix_times "$1" "$2"
  tar -C "$(dirname "$1")" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$2" -cf - "$(basename "$1")" | gzip -9n >"$3"
}

# release_pack_zip DIR EPOCH OUT: the same as a .zip (times in UTC, no
# extra fields with owners or further times).
release_pack_zip() {
  local out
  out=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
  release_fix_times "$1" "$2"
  rm -f "$out"
  (cd "$(dirname "$1")" && find "$(basename "$1")" | LC_ALL=C sort | TZ=UTC zip -X -9 -q "$out" -@)
}
