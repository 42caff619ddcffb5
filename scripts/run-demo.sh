#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on a fresh copy
# of the demo workspace (in $PELMAR_DEMO_DIR, default /tmp/pelmar-demo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" build
build=${PELMAR_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel --target pelmar pelmardial pelmar-genprice

ws=${PELMAR_DEMO_DIR:-/tmp/pelmar-demo}
case "$ws" in "$root"|"$root"/*) echo "PELMAR_DEMO_DIR must lie outside the source tree" >&2; exit 2;; esac
rm -rf "$ws"
mkdir -p "$ws"
cp -r "$root/demo/." "$ws/"
cp "$build/pelmar" "$ws/pelmar"
cp "$build/libhelka_0.so" "$ws/libhelka_0.so"
for d in Ord OrdArc Doc DocArc Otk Izv IzvArc Update Let LetArc Ini Report \
         Supplier/Orders Supplier/Docs Supplier/Update Supplier/Ini Supplier/Letters; do
  mkdir -p "$ws/$d"
done
# The supplier's price list, dated today.
"$build/tools/pelmar-genprice" --count 400 --out WaresCus.txt --zip "$ws/Supplier/WARES.ZIP"
# The program checks its folder against the one recorded in the INI file.
sed -i "s|^MainDir=.*|MainDir=$ws/\r|" "$ws/Pelmar.ini"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to see the window." >&2
  exit 1
fi
cd "$ws"
exec ./pelmar
