#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
set -euo pipefail
TAVIX_WITH_TESTS=1
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

export QT_QPA_PLATFORM=offscreen
cd "$TAVIX_BUILD"
# No test takes more than seconds; one that hangs fails after five minutes instead of
# holding the run for ctest's default of 25.
ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"

# The whole suite again under the address and undefined-behaviour sanitizers (gcc), so
# that an object used after it is freed, or a window's parts asked for while it is being
# destroyed, fails the run even where the test sees nothing wrong. Graphviz's own lasting
# memory is no finding; a run under a memory limit cannot start with the sanitizers' maps.
sanitize_build="${TAVIX_SANITIZE_BUILD:-$TAVIX_ROOT/build-sanitize}"
cmake -S "$TAVIX_ROOT" -B "$sanitize_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIX_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
cmake --build "$sanitize_build" -j "$(nproc)"
echo "sanitizers: the whole suite"
(cd "$sanitize_build" &&
  LSAN_OPTIONS="suppressions=$TAVIX_ROOT/fuzz/graphviz-leaks.supp:print_suppressions=0" \
    ctest --output-on-failure --timeout 300 -j "$(nproc)" -E '^CliMemory\.' "$@")

# The diagram reader's fuzz target: a second build with clang and the sanitizers, run for
# a bounded time on a copy of the seed corpus. A finding fails the run.
fuzz_build="${TAVIX_FUZZ_BUILD:-$TAVIX_ROOT/build-fuzz}"
cmake -S "$TAVIX_ROOT" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVIX_FUZZ=ON -DTAVIX_BUILD_GUI=OFF -DTAVIX_BUILD_TESTS=OFF -DTAVIX_BUILD_BENCH=OFF >/dev/null
cmake --build "$fuzz_build" -j "$(nproc)" --target fuzz_diagram_reader fuzz_pg_script
# The large chain and fan seeds make each run dear, so the time goes to parallel workers
# (at most eight, each under its own memory limit); a hang or a memory overrun still fails.
fuzz_jobs=$(nproc)
if [ "$fuzz_jobs" -gt 8 ]; then fuzz_jobs=8; fi
fuzz_corpus=$(mktemp -d)
cp "$TAVIX_ROOT"/fuzz/corpus/* "$fuzz_corpus"/
fuzz_log="$fuzz_build/fuzz_diagram_reader.log"
echo "fuzz: diagram reader for ${TAVIX_FUZZ_SECONDS:-60} s"
if ! "$fuzz_build/fuzz/fuzz_diagram_reader" -fork="$fuzz_jobs" -ignore_timeouts=0 -ignore_ooms=0 \
  -max_total_time="${TAVIX_FUZZ_SECONDS:-60}" -timeout=10 -max_len=65536 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$fuzz_build/" "$fuzz_corpus" >"$fuzz_log" 2>&1; then
  tail -n 60 "$fuzz_log"
  echo "fuzz: the diagram reader failed; the input is in $fuzz_build/"
  exit 1
fi
# Fork mode ends with the count of runs of every worker on its last "#N:" line.
grep -E "^#[0-9]+:" "$fuzz_log" | tail -n 1 || true
rm -rf "$fuzz_corpus"

# The PostgreSQL script import's fuzz target, the same way, on the scripts of sql-corpus/.
# Graphviz's own lasting memory is no finding.
fuzz_corpus=$(mktemp -d)
cp "$TAVIX_ROOT"/fuzz/sql-corpus/* "$fuzz_corpus"/
fuzz_log="$fuzz_build/fuzz_pg_script.log"
echo "fuzz: PostgreSQL script import for ${TAVIX_FUZZ_SQL_SECONDS:-30} s"
if ! LSAN_OPTIONS="suppressions=$TAVIX_ROOT/fuzz/graphviz-leaks.supp" "$fuzz_build/fuzz/fuzz_pg_script" \
  -max_total_time="${TAVIX_FUZZ_SQL_SECONDS:-30}" -timeout=10 -max_len=1048576 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$fuzz_build/" "$fuzz_corpus" >"$fuzz_log" 2>&1; then
  tail -n 60 "$fuzz_log"
  echo "fuzz: the PostgreSQL script import failed; the input is in $fuzz_build/"
  exit 1
fi
grep -E "^Done|stat::number_of_executed_units" "$fuzz_log" || true
rm -rf "$fuzz_corpus"
