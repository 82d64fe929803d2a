#!/usr/bin/env bash
# Sets up (packages, build, sample data) and starts the game.
#   ./run.sh                 plays on the bundled sample data (build/sample)
#   ./run.sh GAMEDIR [ARGS]  plays on a real game folder; ARGS go to the program
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
# Only what the game needs: the tests and benches are test.sh's.
"$root/scripts/setup.sh" default game
gamedir="${1:-$root/build/sample}"
[ $# -gt 0 ] && shift
cd "$gamedir"
exec "$root/build/src/orvandel2" "$@"
