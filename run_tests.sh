#!/bin/sh
# Builds everything with warnings as errors and runs the whole test suite.
set -eu
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --workflow --preset release
