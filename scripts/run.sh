#!/usr/bin/env bash
# Starts the development server on loopback (when it is built), then the game
# window pointed at it. Without a display it explains how to play instead.
set -euo pipefail
BUILD="${1:-build}"
PORT="${QV_PORT:-11867}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
No display found, so the game window cannot open.
  - With a virtual display:  xvfb-run make run
  - Without any window:      $BUILD/quorvix --headless   (driver commands on standard input;
                             see DESIGN.md for the list, e.g. 'dump', 'tap PATH', 'quit')
MSG
  exit 1
fi
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT INT TERM
args=()
if [ -x "$BUILD/quorvix-devserver" ]; then
  "$BUILD/quorvix-devserver" --port "$PORT" &
  server_pid=$!
  sleep 0.5
  args+=(--server "127.0.0.1:$PORT")
fi
"$BUILD/quorvix" "${args[@]}"
