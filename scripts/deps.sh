# Installs the Debian packages the build needs when any is missing.
# Sourced by run.sh and test.sh; usage: ensure_packages pkg...
# Where they cannot be installed (no apt-get, no dpkg, neither root nor sudo) it names the
# packages to install and goes on: the build then finds what it needs, or says what is missing.
ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "Not a Debian system (no dpkg-query): make sure these packages, or what your system calls them," >&2
    echo "are installed: $*" >&2
    return 0
  fi
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "No apt-get here: install these packages, then run this again: ${missing[*]}" >&2
    echo "Going on without them." >&2
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Not root and no sudo: install these packages, then run this again: ${missing[*]}" >&2
      echo "Going on without them." >&2
      return 0
    fi
    sudo="sudo"
  fi
  echo "Installing missing packages: ${missing[*]}"
  if ! { $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; }; then
    echo "Could not install: ${missing[*]}; going on without them." >&2
  fi
  return 0
}

# Everything needed to build and test the program (qt6-base-private-dev: Qt's platform headers,
# for the privilege tests' platform theme probe).
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcap-dev libcap2-bin fonts-dejavu-core fonts-liberation
  zlib1g-dev libssl-dev libpugixml-dev libcli11-dev librsvg2-bin python3)

# The installed files and the Debian package (tests/install/): gzip for the manual pages, the
# validators of the desktop entry and the metainfo, man, the shells of the completions, and
# dpkg-shlibdeps and debconf for the package.
PACKAGING_PACKAGES=(gzip file desktop-file-utils appstream man-db groff-base bash-completion zsh dpkg-dev debconf)

# The real-display suite (tests/display/run.sh): an X server, a window manager, real input,
# window geometry (xwininfo), and ImageMagick to read and measure the screen.
DISPLAY_TEST_PACKAGES=(xvfb xauth openbox xdotool x11-utils imagemagick)

# The fuzz targets (fuzz/, fuzz.sh): clang with libFuzzer and its sanitizer runtimes.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

jobs_for_build() {
  local n
  n=$(nproc 2>/dev/null || echo 2)
  [ "$n" -gt 8 ] && n=8
  echo "$n"
}
