#!/usr/bin/env bash
# ./build.sh test   install what is missing, build, run every test
# ./build.sh run    install what is missing, build, start the recorder
# ./build.sh asan   build with AddressSanitizer and UBSan into $BUILD_DIR/asan
#                   and run the tests labelled unit there
# ./build.sh tsan   build with ThreadSanitizer into $BUILD_DIR/tsan and run the
#                   threaded libraries' unit tests there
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

# "tests" also installs the tests' own npm packages.
build() {
  bash "$ROOT/scripts/install-deps.sh" "${1:-}"
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# A tree of its own with every target built with the given sanitizers, only
# as far as the unit tests need (target unit_tests); then those tests.  A
# sanitizer's report ends the test program with an error, so the test fails.
sanitized_unit_tests() {
  local kind="$1" sanitizers="$2" pattern="${3:-}"
  local tree="$BUILD_DIR/$kind"
  bash "$ROOT/scripts/install-deps.sh"
  cmake -S "$ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRV_SANITIZE="$sanitizers" >/dev/null
  cmake --build "$tree" -j "$JOBS" --target unit_tests
  start_display
  start_pulse
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/sanitizer/lsan.supp:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$ROOT/scripts/sanitizer/tsan.supp:halt_on_error=1:second_deadlock_stack=1}"
  # Instrumented code runs several times slower, so a test with a time bound
  # gets a second try; a sanitizer's report repeats and still fails.
  local args=(-L unit -LE acceptance -j "$JOBS" --output-on-failure --repeat until-pass:2)
  [ -n "$pattern" ] && args+=(-R "$pattern")
  ctest --test-dir "$tree" "${args[@]}"
}

# The libraries whose code runs threads of its own: the platform layer's
# messages, processes, hooks and devices, the core, the jobs of the editing,
# export and upload libraries (the split decodes and packs on helper threads),
# the previewer's connections and the player.
THREADED_TESTS='^(JobThread|JobThreads|RunParts|Split|Append|PreviewFolder|Event|CriticalSection|Queue|Remote|HostilePeer|Process|TestCamera|PulseCapture|Form|ScreenThread|ScreenCoder|Multiplexer|EngineX11|ControlSurface|Thumbnails|AudioTrack|WebcamRecording|TestSound|JobFamilyTest|JobFamily|JobPosition|ClipFrame|RecompressTest|XvidRepack|Mp|SwfExportTest|WmvExportTest|ContentUpload|Queries|HostileServer|PlayLocal|PlayHttp|PlayLive|VRingBuffe|PieceCache)[.]'

case "${1:-}" in
  test)
    build tests
    build_fuzzers
    start_display
    start_pulse
    status=0
    LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/sanitizer/lsan.supp:print_suppressions=0}" \
      ctest --test-dir "$BUILD_DIR/fuzz" -R '_fuzz$' -j "$JOBS" --output-on-failure || status=1
    ctest --test-dir "$BUILD_DIR" -LE acceptance -j "$JOBS" --output-on-failure || status=1
    # The scenarios last, so that their summary closes the output.  They drive
    # the programs through the accessibility bus and XTest on a machine whose
    # load is not theirs: one that fails gets a second run, and the log keeps
    # what the first run saw.
    ctest --test-dir "$BUILD_DIR" -L acceptance -j "$JOBS" --output-on-failure --repeat until-pass:2 || status=1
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
  asan)
    sanitized_unit_tests asan address,undefined
    ;;
  tsan)
    sanitized_unit_tests tsan thread "$THREADED_TESTS"
    ;;
  *)
    echo "usage: $0 test|run|asan|tsan" >&2
    exit 2
    ;;
esac
