#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use ("tests": also the
# tests' npm packages).  The one place that
# lists system packages.  Idempotent: installs only what is missing and runs
# apt-get update only then.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # bench/: the MP3 export is timed against the lame program
  lame
  # fuzz targets: clang with libFuzzer, and LLVM's OpenMP runtime, since
  # Magick++ brings -fopenmp into the link of the core library
  clang libclang-rt-14-dev libomp-14-dev
  xvfb xauth
  # crash tests stop a child at a chosen system call
  strace
  # plat/base
  libssl-dev
  # plat/screen
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xfixes0-dev libxcb-damage0-dev
  # plat/hooks; the hook tests' input and window manager
  libxcb-xinput-dev libxcb-xkb-dev libxcb-xtest0-dev openbox
  # recorder: the screen saver held off while the bar is open
  libxcb-screensaver0-dev
  # libzqtj, core/screen, core/picture
  libturbojpeg0-dev libjpeg-dev zlib1g-dev libdeflate-dev libjxr-dev lzma-dev libmagick++-dev
  # advedit (Xvid decoder and encoder), convert
  libxvidcore-dev
  # player (the second build's Vorbis sound; its tests encode with libvorbisenc)
  libvorbis-dev libogg-dev
  # ext/x264_dll, ext/zqMP3: the MP4 and MP3 encoders
  libx264-dev libmp3lame-dev
  # core/devices (webcam track), plat/camera (V4L2 through the kernel headers)
  linux-libc-dev
  # plat/audio, libzqAudio, libDunwick; the test sound server
  libpulse-dev libopus-dev pulseaudio pulseaudio-utils ffmpeg
  # plat/net; the tests' web server with TLS and the certificate tool
  libcurl4-openssl-dev lighttpd lighttpd-mod-openssl openssl
  # plat/settings, plat/xml, appbase
  libsqlite3-dev libpugixml-dev qt6-base-dev
  # the editors' page rows
  qt6-webengine-dev
  # thumb: the page's browser, headless over its DevTools pipe
  chromium
  # web/: the published pages' WebAssembly player (its codec libraries are
  # built from Debian's source packages by scripts/build-wasm-deps.sh, which
  # needs dpkg-dev for dpkg-source)
  emscripten dpkg-dev
  # the export scenarios' page checks: playwright-core (npm, below) drives
  # Chromium; the Flash template's player comes through npm at build time
  nodejs
  # export/modPublish: the SCORM and zip packages; their tests read them back
  zip unzip
  # the locale test of the JSON writer builds a decimal-comma locale
  locales
  # acceptance tests: a desktop session of their own (window manager, session
  # and accessibility buses, a new account's folders), driven over AT-SPI
  # with XTest input through Debian's Python
  python3 python3-pyatspi python3-xlib at-spi2-core dbus xdg-user-dirs
  # the presentation add-in: Impress as its host, the UNO SDK for its C++
  # client, and Python's UNO binding for the add-in's acceptance tests
  libreoffice-impress libreoffice-dev python3-uno
  # the desktop icon theme's pictures (drawn from SVG), the installation's
  # desktop entry check and MIME types
  libqt6svg6 desktop-file-utils shared-mime-info
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm: the build's npm step fetches the Flash page's player (Ruffle, by its
# lock file in data/tools/ruffle), and "tests" installs the tests' npm
# packages, each folder with its package.json and lock file.  Debian's nodejs
# comes without npm; a machine whose node brings its own npm keeps it.
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
fi
[ "${1:-}" = "tests" ] || exit 0
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for dir in "$ROOT/tests/acceptance/export" "$ROOT/tests/acceptance/web"; do
  if [ ! -d "$dir/node_modules" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
