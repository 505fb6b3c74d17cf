#!/usr/bin/env bash
# Renders every screen and pop-up into BUILD/shots/ with the headless client:
# each *.shot file here is a driver script played against a development
# server of its own (fresh database, the seed and speed its "# server:" line
# names, so the deal and the bots' play come out the same on every run).
# Scripts marked "# turkish: yes" are played a second time in Turkish; a
# "# client:" line adds options to the client's. A script names the texts it
# waits for by their language keys (@T:IDS_DARK@, see texts.pl), so the same
# script plays in either language.
# Writes BUILD/shots/index.html, a contact sheet of every picture with its
# name, and BUILD/shots/log/ with each run's answers; fails when a command
# of any script failed (the failed commands are listed).
#   SHOTS_JOBS  scripts run at the same time (default 8: they mostly wait
#               for their servers)
#   SHOTS_ONLY  run only the scripts whose names contain this (the other
#               pictures stay)
set -euo pipefail
BUILD="${1:-build}"
HERE="$(cd "$(dirname "$0")" && pwd)"
OUT="$BUILD/shots"
JOBS="${SHOTS_JOBS:-8}"
CLIENT="$BUILD/quorvix"
SERVER="$BUILD/quorvix-devserver"
for b in "$CLIENT" "$SERVER"; do
  [ -x "$b" ] || { echo "shots: $b is not built" >&2; exit 1; }
done
# A partial run (SHOTS_ONLY) replaces only its own pictures.
[ -z "${SHOTS_ONLY:-}" ] && rm -rf "$OUT"
mkdir -p "$OUT/log"
OUT="$(cd "$OUT" && pwd)"

# One run: script stem, picture prefix, extra client options.
play() {
  local stem="$1" prefix="$2" extra="$3"
  local job="$prefix$stem" work
  work="$(mktemp -d)"
  rm -f "$OUT/$job"-*.png "$OUT/log/$job".*
  local header server_args nick
  header="$(grep -m1 '^# server:' "$HERE/$stem.shot" || true)"
  server_args="${header#\# server:}"
  # Nicks are 4 to 12 letters and digits.
  nick="$(echo "q${prefix}${stem}" | tr -cd 'a-zA-Z0-9' | cut -c1-12)"
  # shellcheck disable=SC2086
  "$SERVER" --port 0 --db "$work/db.sqlite" --news-port -1 --no-voice $server_args >"$work/server.log" 2>&1 &
  local spid=$! addr=""
  for _ in $(seq 1 100); do
    addr="$(grep -m1 -o 'ready on [0-9.]*:[0-9]*' "$work/server.log" || true)"
    [ -n "$addr" ] && break
    kill -0 "$spid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$addr" ]; then
    echo "$job: the development server did not start" >"$OUT/log/$job.errors"
    kill "$spid" 2>/dev/null || true
    rm -rf "$work"
    return
  fi
  addr="${addr#ready on }"
  # A script whose server serves news (its "# server:" line gives a news
  # port) has the client read it there.
  local news
  news="$(grep -m1 -o '127\.0\.0\.1:[0-9]*/ads/verify' "$work/server.log" || true)"
  [ -n "$news" ] && news="--news ${news%/ads/verify}"
  # A server that verifies rewarded advertisements (one given --news-port) is
  # where the client's test advertisements report.
  local ads_url
  ads_url="$(grep -m1 -o 'rewarded ads verify at [^ )]*' "$work/server.log" || true)"
  ads_url="${ads_url#rewarded ads verify at }"
  # @T:KEY@ is a piece of that key's text in the run's language.
  local texts="$HERE/../../content/Language/en-gb.txt"
  [[ "$extra" == *"--lang Turkish"* ]] && texts="$HERE/../../content/Language/tr-tr.txt"
  if ! sed -e "s#@OUT@#$OUT/$job-#g; s#@NICK@#$nick#g" "$HERE/$stem.shot" |
    perl "$HERE/texts.pl" "$texts" >"$work/script" 2>"$work/texts.err"; then
    echo "$job: $(cat "$work/texts.err")" >"$OUT/log/$job.errors"
    kill "$spid" 2>/dev/null || true
    rm -rf "$work"
    return
  fi
  # A "# client:" line adds options after the server's (a later --server wins).
  local client_args seed
  client_args="$(grep -m1 '^# client:' "$HERE/$stem.shot" || true)"
  client_args="${client_args#\# client:}"
  seed="$(echo "$server_args" | grep -o -- '--seed [0-9]*' | grep -o '[0-9]*' || echo 1)"
  # Every wait in a script is bounded; the timeout is for a client that hangs.
  # shellcheck disable=SC2086
  QUORVIX_ADS_VERIFY_URL="$ads_url" timeout 240 "$CLIENT" --headless --prefs "$work/prefs.json" --server "$addr" --seed "$seed" \
    --script "$work/script" $news $client_args $extra >"$OUT/log/$job.answers" 2>"$OUT/log/$job.client.log" ||
    echo "$job: the client ended with status $?" >>"$OUT/log/$job.errors"
  kill "$spid" 2>/dev/null || true
  wait "$spid" 2>/dev/null || true
  cp "$work/server.log" "$OUT/log/$job.server.log"
  # Each command beside its answer: the failed ones.
  grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$work/script" |
    paste -d'\t' - "$OUT/log/$job.answers" | grep -F '{"error"' |
    sed "s#^#$job: #" >>"$OUT/log/$job.errors" || true
  rm -rf "$work"
}

all=()
runs=()
for f in "$HERE"/*.shot; do
  stem="$(basename "$f" .shot)"
  these=("$stem||")
  grep -q '^# turkish: yes' "$f" && these+=("$stem|tr-|--lang Turkish")
  all+=("${these[@]}")
  [[ -z "${SHOTS_ONLY:-}" || "$stem" == *"$SHOTS_ONLY"* ]] && runs+=("${these[@]}")
done

running=0
for r in "${runs[@]}"; do
  IFS='|' read -r stem prefix extra <<<"$r"
  echo "shots: $prefix$stem"
  play "$stem" "$prefix" "$extra" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

bash "$HERE/index.sh" "$OUT" "$HERE" "${all[@]}"
count="$(find "$OUT" -maxdepth 1 -name '*.png' | wc -l)"
errors="$(cat "$OUT"/log/*.errors 2>/dev/null || true)"
# A partial run leaves the other scripts' pictures as they were.
echo "shots: $count pictures in $OUT (contact sheet: $OUT/index.html)"
if [ -n "$errors" ]; then
  echo "shots: these commands failed:" >&2
  echo "$errors" >&2
  exit 1
fi
