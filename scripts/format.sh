#!/usr/bin/env bash
# Rewrites the sources' formatting in place: each section below formats one side of the tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Native sources: clang-format with .clang-format.
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -n 50 -P "$(nproc)" clang-format -i

# Pages: Prettier with frontend/.prettierrc.json (npm run format:check checks the same layout).
(cd "$root/frontend" && npm run --silent format)
