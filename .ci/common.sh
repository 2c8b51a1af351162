# Shared by run.sh and test.sh: the package check and the build.
# Sourced with the repository root as the working directory.

# Installs the packages of .ci/packages.txt that are missing. Without root
# rights it prints the command to run and stops.
ensure_packages() {
  local wanted missing=()
  wanted=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' .ci/packages.txt)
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
    echo "  sudo sh -c '$command'"
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  sh -c "$command"
}

# build DIR [CMAKE-ARGS...]: configures and builds every target into DIR.
build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$(nproc)"
}
