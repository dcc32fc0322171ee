#!/usr/bin/env bash
# Compiles a UTF-8 locale into a private folder, for tests that need a locale the machine has
# not generated (a decimal comma, for example). Needs no root: a program finds the result when
# LOCPATH names the folder.
#   make-test-locale.sh <folder> [locale name, default de_DE]
set -euo pipefail

folder="$1"
name="${2:-de_DE}"

command -v localedef > /dev/null || { echo "localedef is missing" >&2; exit 1; }
mkdir -p "$folder"

# localedef reports harmless warnings with status 1; the compiled folder is what counts.
localedef -i "$name" -f UTF-8 "$folder/$name.UTF-8" || true
[ -f "$folder/$name.UTF-8/LC_NUMERIC" ] || { echo "could not compile $name.UTF-8" >&2; exit 1; }
