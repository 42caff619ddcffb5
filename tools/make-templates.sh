#!/usr/bin/env bash
# Makes the demo's spreadsheet templates (demo/Report/priceKvr.xlt and
# orderKvr.xlt) from their sources in tools/templates/ with LibreOffice,
# headless, in a user profile of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/demo/Report"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
mkdir -p "$out"
for name in priceKvr orderKvr; do
  soffice --headless --norestore "-env:UserInstallation=file://$profile" \
    --convert-to 'xlt:MS Excel 97 Vorlage/Template' --outdir "$out" "$root/tools/templates/$name.fods" >/dev/null
  test -s "$out/$name.xlt"
done
echo "Templates written to $out"
