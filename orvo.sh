#!/usr/bin/env bash
# Orvo Editor: set up, build, run, test.
#   ./orvo.sh run [ARGS...]        install what is missing, build, start the editor
#   ./orvo.sh test [--tsan|--asan] [CTEST ARGS...]   build and run every test
#   ./orvo.sh bench [FILTER]       build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD

PACKAGES=(cmake ninja-build g++ pkg-config ccache git
          qt6-base-dev qt6-5compat-dev libquazip1-qt6-dev libonig-dev libcapstone-dev
          libtree-sitter-dev libssl-dev zlib1g-dev libffi-dev flex bison
          libgtest-dev libgmock-dev libbenchmark-dev libgl-dev
          openssl rhash srecord sharutils binutils xvfb xauth)

setup() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ccache shared between checkouts: paths relative to the tree, not hashed by folder.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}

njobs() { nproc 2>/dev/null || echo 2; }

configure() { # dir extra-args...
    local dir=$1; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    else
        cmake "$dir" "$@" >/dev/null
    fi
}

cmd=${1:-run}
[ $# -gt 0 ] && shift
case "$cmd" in
run)
    setup
    configure build -DORVO_BUILD_TESTS=OFF
    cmake --build build --target orvoeditor -j "$(njobs)"
    exec build/bin/orvoeditor "$@"
    ;;
test)
    setup
    dir=build san=""
    case "${1:-}" in
    --tsan) dir=build-tsan san=thread; shift ;;
    --asan) dir=build-asan san=address; shift ;;
    esac
    configure "$dir" -DORVO_BUILD_TESTS=ON -DORVO_SANITIZE="$san"
    cmake --build "$dir" -j "$(njobs)"
    export QT_QPA_PLATFORM=offscreen
    [ "$san" = thread ] && export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$ROOT/tests/tsan.supp"
    [ "$san" = address ] && export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    # Sanitized builds run the long model tests several times slower.
    timeout=600
    [ -n "$san" ] && timeout=2400
    cd "$dir" && ctest --output-on-failure -j "$(njobs)" --timeout "$timeout" "$@"
    ;;
bench)
    setup
    configure build-bench -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
    cmake --build build-bench -j "$(njobs)"
    for b in build-bench/bench/bench_*; do
        [ -x "$b" ] || continue
        if [ -z "${1:-}" ] || [[ "$b" == *"$1"* ]]; then "$b"; fi
    done
    ;;
*)
    echo "usage: $0 run [ARGS...] | test [--tsan|--asan] [CTEST ARGS...] | bench [FILTER]" >&2
    exit 2
    ;;
esac
