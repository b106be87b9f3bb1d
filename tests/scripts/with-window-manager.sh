#!/usr/bin/env bash
# Runs a command on the current X display with a window manager (openbox) managing it, as a
# desktop would: windows that stay on top, dialogs over their owners, the active window. The
# command starts once the window manager has taken the display; the window manager ends with it.
#
# Usage: with-window-manager.sh COMMAND [ARGUMENT...]
# The command's exit status is the script's.
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: with-window-manager.sh COMMAND [ARGUMENT...]" >&2; exit 2; }
for tool in openbox xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 2; }
done

log=$(mktemp)
openbox --sm-disable >"$log" 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null; wait "$manager" 2>/dev/null; rm -f "$log"' EXIT

# The window manager has taken the display when the root window names its check window. The
# two minutes only end a start that never comes, however slowly the machine runs.
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
deadline=$((SECONDS + 120))
until managed; do
  if ! kill -0 "$manager" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    echo "the window manager did not take the display" >&2
    cat "$log" >&2
    exit 2
  fi
  sleep 0.05
done
"$@"
