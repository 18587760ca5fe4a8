#!/usr/bin/env bash
# Runs one test suite for CTest. A suite that passed but skipped something
# exits with 77, which CTest reports as skipped rather than passed; a failure
# keeps its own exit code, whatever else was skipped.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -eq 0 ] && grep -Eq '^SKIP +: ' "$log"; then
    echo "== passed with skips: reported as skipped"
    exit 77
fi
exit "$status"
