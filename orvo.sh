#!/usr/bin/env bash
# Orvo Editor: set up, build, run, test.
#   ./orvo.sh run [ARGS...]        install what is missing, build, start the editor
#   ./orvo.sh test [--tsan|--asan] [CTEST ARGS...]   build and run every test
#                                  (and, with clang installed, build one fuzz
#                                  harness with it; ORVO_CLANG_CHECK=0 skips)
#   ./orvo.sh bench [FILTER]       build and run the benchmarks
#   ORVO_JOBS=N limits the parallel build jobs (default: all cores)
#   ./orvo.sh fuzz [SECONDS] [HARNESS...]  build the fuzz harnesses (clang, ASan,
#                                  UBSan), seed them and run each for SECONDS
#                                  (default 60); ORVO_FUZZ_JOBS at once (default 1)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD

# Build tools and libraries, then the programs tests and benchmarks compare
# against or run under (openssl, rhash, srec_cat, uuencode, objdump, xvfb-run, xxd,
# hexdump, pdftotext); the beautifier modules wrap astyle, tidy, pugixml and rapidjson.
# The end-to-end cases drive the built program under Xvfb with openbox through
# xdotool, xclip, xprop and ImageMagick's import.
PACKAGES=(cmake ninja-build g++ pkg-config ccache
          qt6-base-dev qt6-5compat-dev libquazip1-qt6-dev libonig-dev libcapstone-dev
          libtree-sitter-dev libssl-dev zlib1g-dev flex bison libgtest-dev
          libastyle-dev libtidy-dev libpugixml-dev rapidjson-dev
          openssl rhash srecord sharutils binutils xvfb xauth xxd bsdextrautils poppler-utils
          openbox xdotool xclip imagemagick x11-utils libxcb1-dev)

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

njobs() { echo "${ORVO_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

configure() { # dir extra-args...
    local dir=$1; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    else
        cmake "$dir" "$@" >/dev/null
    fi
}

# Keeps the fuzz build from rotting where gcc accepts what clang refuses: one
# harness and the libraries it links, built with clang, unoptimised and
# without sanitizers so that it stays cheap. ORVO_CLANG_CHECK=0 skips it.
clang_check() {
    [ "${ORVO_CLANG_CHECK:-1}" = 0 ] && return 0
    command -v clang++ >/dev/null || { echo "clang++ not installed: fuzz build check skipped"; return 0; }
    local targets=(orvo_config orvo_fuzz_support)
    # Linking a harness needs the fuzzer's runtime.
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 &&
        targets=(fuzz_config_file)
    if [ ! -f build-clang-check/build.ninja ]; then
        CC=clang CXX=clang++ cmake -S "$ROOT" -B build-clang-check -G Ninja -DORVO_FUZZ=ON \
            -DORVO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=None >/dev/null
    fi
    echo "Checking the fuzz build with clang (${targets[*]})"
    cmake --build build-clang-check --target "${targets[@]}" -j "$(njobs)"
}

# Runs the executables a list names (name and gtest filter a line), whole and
# shuffled, several at once; prints the failures of each that fails. The seed
# is printed; ORVO_SHUFFLE_SEED=N repeats an order.
shuffled_pass() {
    local list=$1 start=$SECONDS seed=${ORVO_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
    [ -f "$list" ] || return 0
    mkdir -p shuffled
    local failed
    failed=$(grep -v '^\s*$' "$list" | SEED=$seed xargs -P "$(njobs)" -L1 bash -c '
        "tests/$0" --gtest_shuffle --gtest_random_seed="$SEED" --gtest_brief=1 \
            --gtest_filter="$1" >"shuffled/$0.log" 2>&1 || echo "$0"' || true)
    echo "Shuffled whole-process pass (seed $seed): $(grep -vc '^\s*$' "$list") executables in $((SECONDS - start)) s"
    [ -z "$failed" ] && return 0
    for name in $failed; do
        echo "---- $name failed whole and shuffled with seed $seed (log $PWD/shuffled/$name.log):"
        grep -E '^\[  FAILED|Failure' "shuffled/$name.log" | head -40 || true
    done
    return 1
}

# Entries of this user named orvo* in the shared temporary folders, but for
# those that test runs make in their own folder (a run going on beside this
# one has its own).
shared_temp_entries() {
    local d
    for d in "$1" /dev/shm; do
        [ -d "$d" ] || continue
        find "$d" -mindepth 1 -maxdepth 1 -user "$(id -u)" -name 'orvo*' \
            ! -name 'orvo-test-run-*' ! -name 'orvo-test-home-*' ! -name 'orvo-e2e-*' -print 2>/dev/null
    done | sort -u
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
    # A full unsanitized run (CI's) also builds a fuzz harness with clang.
    if [ -z "$san" ] && [ $# -eq 0 ]; then
        clang_check
    fi
    export QT_QPA_PLATFORM=offscreen
    [ "$san" = thread ] && export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$ROOT/tests/tsan.supp"
    [ "$san" = address ] && export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
    # Sanitized builds run the long model tests ten to thirty times slower:
    # there the largest one takes a shorter walk of random edits over the
    # same paths (ORVO_MODEL_EDITS overrides), under a longer limit.
    timeout=600
    if [ -n "$san" ]; then
        timeout=2400
        export ORVO_MODEL_EDITS=${ORVO_MODEL_EDITS:-5000}
    fi
    cd "$dir"
    # The run gets a temporary folder of its own: every test process makes
    # its home in it, and the processes those start theirs inside that home.
    # Whatever is in it at the end was left behind; the shared folders must
    # hold afterwards the orvo entries they held before.
    outer_tmp=${TMPDIR:-/tmp}
    run_tmp=$(mktemp -d "$outer_tmp/orvo-test-run-XXXXXX")
    before=$(shared_temp_entries "$outer_tmp")
    status=0
    TMPDIR=$run_tmp ctest --output-on-failure -j "$(njobs)" --timeout "$timeout" "$@" || status=$?
    # A full unsanitized run also runs each GUI executable whole in one
    # process, shuffled: state one test leaves behind fails another there.
    if [ $status -eq 0 ] && [ -z "$san" ] && [ $# -eq 0 ]; then
        TMPDIR=$run_tmp shuffled_pass tests/gui-tests.txt || status=$?
    fi
    left=$( (find "$run_tmp" -mindepth 1 -maxdepth 1 -print
             comm -13 <(echo "$before") <(shared_temp_entries "$outer_tmp")) | grep -v '^$' || true)
    if [ -n "$left" ]; then
        echo "The tests left these behind (the run's own folder $run_tmp is kept):"
        echo "$left" | sed 's/^/  /'
        status=1
    else
        rmdir "$run_tmp"
    fi
    exit $status
    ;;
bench)
    setup
    configure build-bench -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
    cmake --build build-bench -j "$(njobs)"
    # Only the executables: the folder also holds the bench_*_autogen folders.
    # Each runs whole; one that fails or crashes is reported, the others
    # still run, and the run fails at the end.
    status=0 ran=0 failed=()
    for b in build-bench/bench/bench_*; do
        [ -f "$b" ] && [ -x "$b" ] || continue
        [ -z "${1:-}" ] || [[ "$b" == *"$1"* ]] || continue
        ran=$((ran + 1))
        code=0
        "$b" || code=$?
        if [ $code -gt 128 ]; then
            failed+=("$(basename "$b") (killed by signal $((code - 128)): $(kill -l $((code - 128)) 2>/dev/null || echo '?'))")
        elif [ $code -ne 0 ]; then
            failed+=("$(basename "$b") (exit $code)")
        fi
    done
    if [ $ran -eq 0 ]; then
        echo "No bench executable matched '${1:-}' in build-bench/bench" >&2
        exit 1
    fi
    echo "Bench executables run whole: $((ran - ${#failed[@]})) of $ran"
    for f in "${failed[@]}"; do
        echo "  did not run to its end: $f" >&2
        status=1
    done
    exit $status
    ;;
fuzz)
    setup
    if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
        sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
    fi
    seconds=${1:-60}
    [ $# -gt 0 ] && shift
    if [ ! -f build-fuzz/build.ninja ]; then
        CC=clang CXX=clang++ cmake -S "$ROOT" -B build-fuzz -G Ninja -DORVO_FUZZ=ON \
            -DORVO_SANITIZE=address -DORVO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build build-fuzz --target orvo_fuzz -j "$(njobs)"
    bin=build-fuzz/tests/fuzz
    "$bin/orvo_fuzz_seeds" build-fuzz/corpus "$ROOT/tests"
    harnesses=("$@")
    if [ ${#harnesses[@]} -eq 0 ]; then
        for h in "$bin"/fuzz_*; do
            [ -f "$h" ] && [ -x "$h" ] && harnesses+=("$(basename "$h")")
        done
    fi
    export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export QT_QPA_PLATFORM=offscreen
    # Fork mode: a finding ends only the job that met it, so each harness
    # fuzzes for its whole time and keeps every finding in its artifacts.
    run_one() {
        local art="build-fuzz/artifacts/$1" log="build-fuzz/artifacts/$1.log" status runs findings
        mkdir -p "$art" "build-fuzz/corpus/$1"
        "build-fuzz/tests/fuzz/$1" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
            -max_total_time="$2" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$art/" "build-fuzz/corpus/$1" >"$log" 2>&1
        status=$?
        runs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
        findings=$(find "$art" -maxdepth 1 -type f | wc -l)
        echo "$1: exit $status, ${runs:-0} runs, $findings findings (log $log, inputs $art/)"
    }
    export -f run_one
    printf '%s\n' "${harnesses[@]}" | xargs -P "${ORVO_FUZZ_JOBS:-1}" -I{} bash -c "run_one {} $seconds"
    # Scratch folders of jobs that ended by a crash or a timeout.
    for d in /dev/shm/orvo-fuzz-* "${TMPDIR:-/tmp}"/orvo-fuzz-*; do
        [ -d "$d" ] || continue
        pid=${d##*/orvo-fuzz-}
        pid=${pid%%-*}
        [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || rm -rf "$d" 2>/dev/null || true
    done
    ;;
*)
    echo "usage: $0 run [ARGS...] | test [--tsan|--asan] [CTEST ARGS...] | bench [FILTER] | fuzz [SECONDS] [HARNESS...]" >&2
    exit 2
    ;;
esac
