#!/usr/bin/env bash
# ./build.sh test   install what is missing, build, run every test
# ./build.sh run    install what is missing, build, start the recorder
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"

# Share the compiler cache between clones of the project.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"

source "$ROOT/scripts/services.sh"
trap stop_services EXIT

# The fuzz targets need clang's libFuzzer: a clang tree of their own, every
# library in it instrumented, built only as far as they need, each run for a
# few seconds with its corpus.
build_fuzzers() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRV_FUZZ=ON >/dev/null
  cmake --build "$BUILD_DIR/fuzz" -j "$JOBS" --target fuzzers
}

build() {
  bash "$ROOT/scripts/install-deps.sh"
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

case "${1:-}" in
  test)
    build
    build_fuzzers
    start_display
    start_pulse
    status=0
    ctest --test-dir "$BUILD_DIR/fuzz" -R '_fuzz$' -j "$JOBS" --output-on-failure || status=1
    # The whole suite last, so that its summary closes the output.
    ctest --test-dir "$BUILD_DIR" -j "$JOBS" --output-on-failure || status=1
    exit $status
    ;;
  run)
    build
    if [ -x "$BUILD_DIR/bin/Quorvel" ]; then
      start_display
      "$BUILD_DIR/bin/Quorvel" "${@:2}"
    else
      echo "The recorder Quorvel is not built yet. Built programs and libraries:"
      find "$BUILD_DIR/bin" -maxdepth 1 -type f \( -perm -u+x -o -name '*.so' \) -printf '  %f\n' | sort
    fi
    ;;
  *)
    echo "usage: $0 test|run" >&2
    exit 2
    ;;
esac
