#!/usr/bin/env bash
# Regenerates assets/geo/*.geojson from the pinned npm packages (see
# assets/geo/README.md). Needs node and npm; installs into this folder's
# node_modules/, which is not committed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
npm ci --no-audit --no-fund
node convert.mjs "$here/../../assets/geo"
