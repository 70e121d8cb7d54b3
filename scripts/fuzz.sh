#!/usr/bin/env bash
# Fuzzes every reader at once: builds the libFuzzer targets with clang (the
# `fuzz` preset) and runs each for SECONDS (default 600), one process a
# target, each pinned to a core of its own. New inputs that reach new edges
# are merged into fuzz/corpus/<target>; crash, timeout and out-of-memory inputs
# are kept in build/fuzz/findings/<target>/. At the end it prints each
# target's executions, coverage (cov and ft from libFuzzer's last stats) and
# the inputs that crashed.
#
#   bash scripts/fuzz.sh [SECONDS]
#
# Environment: NH_FUZZ_TARGETS picks targets ("scene prefab"); NH_FUZZ_CPUS
# lists the cores to pin them to ("2,3,5"), one a target, in order; by
# default the first cores this process may run on.
#
# A crash keeps the run going (-fork=1 -ignore_crashes=1). To keep one in the
# corpus: minimise it, copy it in under a name saying what it is, and list it
# in fuzz/known-crashes.txt until its fix lands:
#   build/fuzz/fuzz/fuzz_scene -minimize_crash=1 -max_total_time=60 \
#       -exact_artifact_path=fuzz/corpus/scene/crash-deep-nesting build/fuzz/findings/scene/crash-...
set -euo pipefail

seconds=${1:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

targets=(${NH_FUZZ_TARGETS:-scene prefab anim prefs build_table script})
declare -A max_len=([scene]=16384 [prefab]=16384 [anim]=16384 [prefs]=4096 [build_table]=4096 [script]=4096)

bash scripts/setup.sh --fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${NH_FUZZ_BUILD_JOBS:-4}"

# The cores to pin to: the ones asked for, else the ones allowed here.
if [ -n "${NH_FUZZ_CPUS:-}" ]; then
  IFS=',' read -r -a cpus <<<"$NH_FUZZ_CPUS"
else
  mapfile -t cpus < <(python3 -c 'import os; print("\n".join(map(str, sorted(os.sched_getaffinity(0)))))')
fi
if [ ${#cpus[@]} -lt ${#targets[@]} ]; then
  echo "fuzz: ${#targets[@]} targets but only ${#cpus[@]} cores (${cpus[*]}); set NH_FUZZ_TARGETS or NH_FUZZ_CPUS" >&2
  exit 2
fi

out=build/fuzz/run
rm -rf "$out"
mkdir -p "$out"
touch "$out/started"
pids=()
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  mkdir -p "$out/$t/new" build/fuzz/findings/"$t"
  # New inputs land in the scratch folder (the first); the committed corpus
  # is only read here and merged into below.
  taskset -c "${cpus[$i]}" "build/fuzz/fuzz/fuzz_$t" \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -max_len="${max_len[$t]}" -rss_limit_mb=2048 -timeout=10 \
    -dict="fuzz/dict/$t.dict" -print_funcs=0 -artifact_prefix="build/fuzz/findings/$t/" -print_final_stats=1 \
    "$out/$t/new" "fuzz/corpus/$t" >"$out/$t/log" 2>&1 &
  pids+=($!)
  echo "fuzz: $t on core ${cpus[$i]} for ${seconds}s (log $out/$t/log)"
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done

printf '\n%-12s %12s %8s %8s %8s %8s %s\n' target executions exec/s cov ft corpus+ crashes
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  # Only inputs that reach edges the corpus does not are added (edges, not
  # hit counts, so that the corpus stays small). Known crashes in the corpus
  # crash here too: their artifacts go to the run folder, not the findings.
  corpus=fuzz/corpus/$t
  before=$(find "$corpus" -type f | wc -l)
  if ! taskset -c "${cpus[$i]}" "build/fuzz/fuzz/fuzz_$t" -merge=1 -use_counters=0 -max_len="${max_len[$t]}" \
    -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$out/$t/merge-" \
    "$corpus" "$out/$t/new" >"$out/$t/merge.log" 2>&1; then
    echo "fuzz: merging $t failed (see $out/$t/merge.log)" >&2
    status=1
  fi
  added=$(($(find "$corpus" -type f | wc -l) - before))
  # The fork-mode status lines: "#N: cov: C ft: F corp: ... exec/s E oom/timeout/crash: a/b/c time: ...".
  last=$(grep -E '^#[0-9]+: cov: ' "$out/$t/log" | tail -1 || true)
  execs=$(sed -nE 's/^#([0-9]+): .*/\1/p' <<<"$last")
  cov=$(sed -nE 's/.* cov: ([0-9]+) .*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+) .*/\1/p' <<<"$last")
  rate=$(sed -nE 's/.* exec\/s:? ([0-9]+) .*/\1/p' <<<"$last")
  bad=$(sed -nE 's/.* oom\/timeout\/crash: ([0-9]+\/[0-9]+\/[0-9]+) .*/\1/p' <<<"$last")
  printf '%-12s %12s %8s %8s %8s %8s %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$added" \
    "${bad:-?} (oom/timeout/crash)"
done
echo
found=$(find build/fuzz/findings -type f -newer "$out/started" \
  \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' -o -name 'slow-unit-*' \) | sort)
if [ -n "$found" ]; then
  echo "fuzz: inputs that failed in this run (kept):"
  echo "$found"
  status=1
else
  echo "fuzz: no input crashed, hung or ran out of memory"
fi
exit $status
