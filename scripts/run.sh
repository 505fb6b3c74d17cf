#!/usr/bin/env bash
# Starts the development server on loopback (when it is built), then the game
# window pointed at it. Without a display it explains how to play instead.
#   QV_PORT   lobby port for the development server (default: any free port)
#   QV_VOICE_PORT  its voice server's port (default 11900; 0: any free port);
#             QV_VOICE_PORT=off runs it without voice
#   QV_ARGS   extra options for the client, e.g. "--lang Turkish"
set -euo pipefail
BUILD="${1:-build}"
PORT="${QV_PORT:-0}"
VOICE_PORT="${QV_VOICE_PORT:-}"

if [ ! -x "$BUILD/quorvix" ]; then
  echo "run.sh: $BUILD/quorvix is not built (run 'make run' or 'make build')" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
No display found, so the game window cannot open. Ways to play:
  - On a virtual display:   xvfb-run make run
  - Without any window:     $BUILD/quorvix-devserver --port 11867 &
                            $BUILD/quorvix --headless --server 127.0.0.1:11867
    then type driver commands, one per line, for example:
      frames 60                          (let one second pass)
      dump registerPanel                 (what the screen shows, as JSON)
      tap registerPanel/SocialLogin/btnSwitchToRegister
      type registerPanel/txtNickName Ada
      tap registerPanel/btnSignIn
      screenshot shot.png                (a picture of the current frame)
      quit
    DESIGN.md (section app/) lists every command.
MSG
  exit 1
fi

server_pid=""
log=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$log" ]; then rm -f "$log"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

args=()
if [ -x "$BUILD/quorvix-devserver" ]; then
  log="$(mktemp)"
  server_args=(--port "$PORT")
  if [ "$VOICE_PORT" = off ]; then
    server_args+=(--no-voice)
  elif [ -n "$VOICE_PORT" ]; then
    server_args+=(--voice-port "$VOICE_PORT")
  fi
  "$BUILD/quorvix-devserver" "${server_args[@]}" >"$log" 2>&1 &
  server_pid=$!
  # Wait for its ready line (it names the port it really took), or for it to fail.
  ready=""
  for _ in $(seq 1 200); do
    ready="$(grep -m1 -o 'ready on [0-9.]*:[0-9]*' "$log" || true)"
    [ -n "$ready" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "run.sh: the development server stopped:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.05
  done
  if [ -z "$ready" ]; then
    echo "run.sh: the development server did not get ready; its output:" >&2
    cat "$log" >&2
    exit 1
  fi
  addr="${ready#ready on }"
  echo "development server on $addr"
  args+=(--server "$addr")
  # The ready line names the voice server when one came up; else the log says why not.
  voice="$(grep -m1 -o 'voice on [0-9.]*:[0-9]*' "$log" || true)"
  if [ -n "$voice" ]; then
    echo "voice server on ${voice#voice on }"
    args+=(--voice "${voice#voice on }")
  else
    grep -m1 'without voice' "$log" >&2 || true
  fi
  # The server verifies the test advertisements the window shows, when asked to.
  verify="$(grep -m1 -o 'http://127\.0\.0\.1:[0-9]*/ads/verify' "$log" || true)"
  # Its news comes from the same port.
  if [ -n "$verify" ]; then
    news="${verify#http://}"
    args+=(--news "${news%/ads/verify}" --records "${news%/ads/verify}")
  fi
  if [ -n "$verify" ] && [ -z "${QUORVIX_ADS_VERIFY_URL:-}" ]; then
    export QUORVIX_ADS_VERIFY_URL="$verify"
  fi
else
  echo "($BUILD/quorvix-devserver is not built: the client starts without a server to talk to)"
fi

# shellcheck disable=SC2086
"$BUILD/quorvix" "${args[@]}" ${QV_ARGS:-}
