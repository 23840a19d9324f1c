#!/usr/bin/env bash
# Runs a libFuzzer target a fixed number of times, seeded from the committed
# corpus; new inputs go to a scratch folder, never into the corpus.
set -euo pipefail
fuzzer=$1
seeds=$2
scratch=$3
runs=${4:-20000}
rm -rf "$scratch"
mkdir -p "$scratch"
exec "$fuzzer" -runs="$runs" -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=1024 "$scratch" "$seeds"
