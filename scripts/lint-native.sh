#!/usr/bin/env bash
# Checks the native sources without rewriting them:
#   lint-native.sh format   clang-format --dry-run over every tracked .cpp and .h (.clang-format)
#   lint-native.sh tidy     clang-tidy over our translation units in compile_commands.json (.clang-tidy)
# With no argument both run. A finding fails the run and names file and line.
# SELV_LINT_CHANGED=1 checks only the files changed since main (the merge base), and for clang-tidy
# also the translation units that include a changed header. SELV_LINT_TIMES=N lists the N slowest units;
# SELV_LINT_JOBS=N runs N clang-tidy processes at once (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SELV_BUILD_DIR:-$root/build}
cd "$root"
modes=("$@")
((${#modes[@]})) || modes=(format tidy)

# Our sources: tracked or new (not ignored) files; generated ones live in the ignored build folders.
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | sort -u)
if [[ "${SELV_LINT_CHANGED:-0}" == 1 ]]; then
  base=$(git merge-base HEAD main)
  mapfile -t changed < <({
    git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h'
    git ls-files --others --exclude-standard -- '*.cpp' '*.h'
  } | sort -u)
  sources=("${changed[@]}")
fi

status=0
for mode in "${modes[@]}"; do
  case "$mode" in
    format)
      ((${#sources[@]} == 0)) && continue
      # clang-format names each misplaced line (file:line:col) and exits non-zero.
      printf '%s\0' "${sources[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run --Werror || status=1
      ;;
    tidy)
      if [[ ! -f "$build/compile_commands.json" ]]; then
        echo "no $build/compile_commands.json: build first (scripts/build.sh)" >&2
        exit 1
      fi
      # Headers are checked through the translation units that include them; only our folders' headers
      # report (the generated ones under build/ and the system's do not).
      dirs=$(git ls-files -- '*.h' | cut -d/ -f1 | sort -u | paste -sd'|')
      header_filter="^$root/($dirs)/"
      args=(--build "$build" --header-filter "$header_filter")
      if [[ "${SELV_LINT_CHANGED:-0}" == 1 ]]; then
        args+=(--changed)
      fi
      # SELV_LINT_TIMES=N names the N units clang-tidy spent longest on (wall time, with the load's noise).
      args+=(--times "${SELV_LINT_TIMES:-0}" --jobs "${SELV_LINT_JOBS:-$(nproc)}")
      python3 "$root/scripts/clang-tidy-cached.py" "${args[@]}" -- "${sources[@]}" || status=1
      ;;
    *)
      echo "usage: $0 [format] [tidy]" >&2
      exit 2
      ;;
  esac
done
exit "$status"
