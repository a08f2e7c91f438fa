#!/usr/bin/env bash
# Fails when a C or C++ file under version control differs from the root .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror
