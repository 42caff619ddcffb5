#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in the demo
# workspace ($PELMAR_DEMO_DIR, default /tmp/pelmar-demo).
#
# The first run makes the workspace from demo/. Later runs keep it as the
# user left it (orders, archives, received files, settings) and put in anew
# only the program, its dial library and the supplier's price list of today.
# To start afresh, delete the folder or run with PELMAR_DEMO_FRESH=1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" build
build=${PELMAR_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel --target pelmar pelmardial pelmar-genprice

ws=${PELMAR_DEMO_DIR:-/tmp/pelmar-demo}
case "$ws" in "$root"|"$root"/*) echo "PELMAR_DEMO_DIR must lie outside the source tree" >&2; exit 2;; esac

if [ "${PELMAR_DEMO_FRESH:-0}" = 1 ] && [ -e "$ws" ]; then
  # Only a demo workspace is deleted, never a folder named by mistake.
  if [ ! -f "$ws/Pelmar.ini" ] || [ ! -d "$ws/Supplier" ]; then
    echo "$ws is not a demo workspace: not deleted" >&2
    exit 2
  fi
  rm -rf "$ws"
fi

if [ ! -f "$ws/Pelmar.ini" ]; then
  echo "New demo workspace: $ws"
  mkdir -p "$ws"
  cp -r "$root/demo/." "$ws/"
  # The program checks its folder against the one recorded in the INI file.
  sed -i "s|^MainDir=.*|MainDir=$ws/\r|" "$ws/Pelmar.ini"
else
  echo "Demo workspace kept: $ws (PELMAR_DEMO_FRESH=1 starts afresh)"
fi
for d in Ord OrdArc Doc DocArc Otk Izv IzvArc Update Let LetArc Ini Report \
         Supplier/Orders Supplier/Docs Supplier/Update Supplier/Ini Supplier/Letters; do
  mkdir -p "$ws/$d"
done
for t in "$root"/demo/Report/*; do
  [ -e "$ws/Report/$(basename "$t")" ] || cp "$t" "$ws/Report/"
done

# The program, replaced by renaming so that a copy still running keeps its file.
cp "$build/pelmar" "$ws/.pelmar.new"
mv -f "$ws/.pelmar.new" "$ws/pelmar"
cp "$build/libhelka_0.so" "$ws/.libhelka_0.so.new"
mv -f "$ws/.libhelka_0.so.new" "$ws/libhelka_0.so"
# The supplier's price list, dated today.
"$build/tools/pelmar-genprice" --count 400 --out WaresCus.txt --zip "$ws/Supplier/.WARES.ZIP.new"
mv -f "$ws/Supplier/.WARES.ZIP.new" "$ws/Supplier/WARES.ZIP"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to see the window." >&2
  exit 1
fi
cd "$ws"
exec ./pelmar
