#!/usr/bin/env bash
# Writes OUT/index.html: every picture the scripts name, in their order, with
# its name; a picture a script did not get to is listed as missing, and a
# script whose commands failed has them listed above its pictures.
#   index.sh OUT SCRIPTS_DIR RUN...   (RUN: stem|prefix|client options)
set -euo pipefail
OUT="$1"
HERE="$2"
shift 2
{
  cat <<'HEAD'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Quorvix screens</title>
<style>
body{font-family:sans-serif;background:#1b1b22;color:#eee;margin:16px}
h2{margin:24px 0 8px;font-size:18px}
.row{display:flex;flex-wrap:wrap;gap:12px}
figure{margin:0;width:220px}
img{width:220px;border:1px solid #444;display:block}
figcaption{font-size:12px;word-break:break-all;padding-top:4px}
.failed{color:#f88;border:1px solid #a44;padding:6px;white-space:pre-wrap}
.missing{width:218px;height:390px;border:1px dashed #a44;color:#e88;display:flex;align-items:center;justify-content:center}
</style></head><body>
<h1>Quorvix screens</h1>
HEAD
  for r in "$@"; do
    IFS='|' read -r stem prefix extra <<<"$r"
    job="$prefix$stem"
    title="$(sed -n '1s/^# *//p' "$HERE/$stem.shot")"
    echo "<h2>$job${extra:+ ($extra)}: $title</h2>"
    # A failed script's later pictures may show the wrong screen: say so above them.
    if [ -s "$OUT/log/$job.errors" ]; then
      echo "<pre class=\"failed\">$(sed 's/&/\&amp;/g; s/</\&lt;/g' "$OUT/log/$job.errors")</pre>"
    fi
    echo "<div class=\"row\">"
    grep -o '^screenshot @OUT@[^ ]*\.png' "$HERE/$stem.shot" | sed 's/^screenshot @OUT@//' |
      while read -r name; do
        file="$job-$name"
        if [ -f "$OUT/$file" ]; then
          echo "<figure><a href=\"$file\"><img src=\"$file\" loading=\"lazy\"></a><figcaption>$file</figcaption></figure>"
        else
          echo "<figure><div class=\"missing\">not rendered</div><figcaption>$file</figcaption></figure>"
        fi
      done
    echo "</div>"
  done
  echo "</body></html>"
} >"$OUT/index.html"
