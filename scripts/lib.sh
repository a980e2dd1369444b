# Shared parts of the shell scripts, sourced by each of them (never run):
# where the tree is, failing with a message, the usage text, configuring and
# building with one error filter, and the sanitizer environment.
#
#   . "$(dirname "$0")/lib.sh"
#
# shellcheck shell=bash

# The source tree, and the sourcing script's path and name (the prefix of
# every message it prints).
orvane_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
orvane_script=$0
orvane_name=$(basename "$0")
# Parallel jobs for builds and test runs: ORVANE_JOBS, or every core.
orvane_jobs=${ORVANE_JOBS:-$(nproc)}

# note MESSAGE...: "NAME: MESSAGE" on stderr.
note() { echo "$orvane_name: $*" >&2; }
# die MESSAGE...: "NAME: MESSAGE" on stderr, then exit 1.
die() {
  note "$@"
  exit 1
}

# usage: the script's header comment (every comment line after the #! line,
# up to the first line that is not one) on stderr, then exit 2 (or
# $orvane_usage_status). show_help: the same on stdout, then exit 0.
usage() {
  usage_text >&2
  exit "${orvane_usage_status:-2}"
}
show_help() {
  usage_text
  exit 0
}
usage_text() {
  awk 'NR == 1 && /^#!/ { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$orvane_script"
}

# build_errors LOG: what a failed configure or build says went wrong (the
# compiler's, linker's and CMake's errors and warnings), at most 40 lines.
build_errors() {
  grep -E '(error|warning):|Error( [0-9]+|:)|CMake Error|cannot export|undefined reference|not defined yet' "$1" |
    head -40 || true
}

# configure DIR CMAKE_ARGS...: cmake -S <tree> -B DIR with the arguments
# (the source folder is $configure_source when set), the log in
# DIR.configure.log; on failure prints its errors and dies.
configure() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cmake -S "${configure_source:-$orvane_root}" -B "$dir" "$@" >"$dir.configure.log" 2>&1 || {
    build_errors "$dir.configure.log" >&2
    die "configure of $dir failed (log: $dir.configure.log)"
  }
}

# build DIR [TARGET...]: builds DIR (only the targets, when named) with
# $orvane_jobs jobs, the log in DIR.build.log (DIR.TARGET.log for targets);
# on failure prints its errors and dies.
build() {
  local dir=$1 log=$1.build.log
  shift
  local targets=()
  if [ $# -gt 0 ]; then
    targets=(--target "$@")
    log=$dir.$1.log
  fi
  cmake --build "$dir" -j "$orvane_jobs" "${targets[@]}" >"$log" 2>&1 || {
    build_errors "$log" >&2
    die "build in $dir failed (log: $log)"
  }
}

# configure_and_build DIR CMAKE_ARGS...: configure, then build everything.
configure_and_build() {
  configure "$@"
  build "$1"
}

# ctest_args DIR: sets ctest_argv to the arguments every CTest run of the
# build in DIR gets: $orvane_jobs tests at a time, the output of a failed
# one, and the build's hang guard (ORVANE_TEST_TIMEOUT) for tests that set
# no timeout of their own.
ctest_args() {
  local limit
  limit=$(sed -n 's/^ORVANE_TEST_TIMEOUT:STRING=//p' "$1/CMakeCache.txt")
  ctest_argv=(--test-dir "$1" -j "$orvane_jobs" --output-on-failure)
  [ -z "$limit" ] || ctest_argv+=(--timeout "$limit")
}

# sanitizer_env: the environment of every run of sanitized code. Leaks are
# checked, with only third-party code suppressed (tests/lsan.supp); the
# first undefined behaviour stops the run. intercept_tls_get_addr=0: the
# sanitizer's own record of the blocks of dynamic thread-local storage picks
# up a stale entry in some runs (seen as "DTLS 11 at 0x000000000e08-..."),
# and LeakSanitizer's tracer then faults reading it at exit; without that
# record the blocks, which glibc allocates with malloc, are still scanned as
# heap reachable from each thread's static TLS. llvmpipe draws on the
# calling thread (LP_NUM_THREADS=0): its rasteriser threads add nothing
# the tests check, and CTest already runs the tests side by side.
sanitizer_env() {
  export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export LSAN_OPTIONS="suppressions=$orvane_root/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  export LP_NUM_THREADS=0
}
