# Installs the Debian packages the build needs when any is missing.
# Sourced by run.sh and test.sh; usage: ensure_packages pkg...
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo="sudo"
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Everything needed to build and test the program.
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcap-dev libcap2-bin fonts-dejavu-core fonts-liberation
  zlib1g-dev libssl-dev libpugixml-dev python3)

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
