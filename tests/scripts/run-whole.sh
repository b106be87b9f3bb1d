#!/usr/bin/env bash
# Runs a test executable whole: every one of its tests in one process, in order, so that what one
# test leaves behind (a freed window something still points to, a changed setting of the process)
# meets the tests after it. The one-test runs of the same executable may run beside it, so its
# scratch files go to a temporary folder of its own, removed afterwards.
#
# Usage: run-whole.sh TEST_EXECUTABLE [ARGUMENT...]
# The executable's exit status is the script's.
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: run-whole.sh TEST_EXECUTABLE [ARGUMENT...]" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zv-whole.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
# Open to every user like /tmp itself: some tests run a part as another user.
chmod 1777 "$scratch" || exit 2
TMPDIR=$scratch "$@"
