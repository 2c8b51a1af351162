# Shared by run.sh and test.sh: the package check, the build and a private
# X server for machines without a display.
# Sourced with the repository root as the working directory.

# Installs the packages of .ci/packages.txt that are missing. Without root
# rights it prints the command to run and stops: with su, which every
# Debian has, and with sudo, where that is set up.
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
    echo "  su -c '$command'"
    echo "or, where sudo is set up:"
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
