#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in the demo
# workspace ($PELMAR_DEMO_DIR, default pelmar-demo in the user's data folder:
# $XDG_DATA_HOME, else ~/.local/share).
#
# The first run makes the workspace from demo/. Later runs keep it as the
# user left it (orders, archives, received files, settings) and put in anew
# only the program, its dial library and the supplier's files of a fresh
# day: the price list of today and what demo/Supplier/Docs holds (an
# invoice and the news), so that every start receives what the first did.
# To start afresh, delete the folder or run with PELMAR_DEMO_FRESH=1.
#
# Without a display it stops at once, before installing or building.
#
# The program runs with whatever the workspace holds (Qt reads qt.conf
# there), so the workspace must be the user's alone: a folder that another
# user owns or may write to, or that lies in such a folder, is refused. The
# workspace is made (or found) before the build and checked again right
# before the program goes into it.
#
# While the program runs in the workspace, the script changes nothing there
# (not the supplier's files, not the program or its library) and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to see the window. Nothing was built." >&2
  exit 1
fi

refuse() {
  echo "$*" >&2
  exit 2
}

# Refuses a folder that someone other than the user (or root, for the folders
# above it) owns or may write to; a folder that others may write to passes
# only with the sticky bit (as /tmp), which keeps them from moving what is
# in it.
check_folder() {
  local path=$1 what=$2 owner mode
  read -r owner mode < <(stat -c '%u %a' -- "$path")
  if [ "$owner" != "$me" ] && { [ "$what" = workspace ] || [ "$owner" != 0 ]; }; then
    refuse "$path belongs to another user (uid $owner): the demo does not run there."
  fi
  if (( (8#$mode & 8#022) != 0 )); then
    if [ "$what" = workspace ]; then
      refuse "$path may be written by other users: the demo does not run there."
    elif (( (8#$mode & 8#1000) == 0 )); then
      refuse "$path, above the demo workspace, may be written by other users: the demo does not run there."
    fi
  fi
}

me=$(id -u)
data=${XDG_DATA_HOME:-}
case "$data" in /*) ;; *) data=$HOME/.local/share;; esac
ws=${PELMAR_DEMO_DIR:-$data/pelmar-demo}
case "$ws" in /*) ;; *) ws=$PWD/$ws;; esac
ws=${ws%/}
# The folders above the workspace, as they really are (no links).
mkdir -p -- "$(dirname -- "$ws")"
ws=$(cd -P -- "$(dirname -- "$ws")" && pwd -P)/$(basename -- "$ws")
ws=${ws//\/\//\/}
case "$ws" in "$root"|"$root"/*) refuse "PELMAR_DEMO_DIR must lie outside the source tree";; esac
up=$(dirname -- "$ws")
while :; do
  check_folder "$up" above
  [ "$up" = / ] && break
  up=$(dirname -- "$up")
done
check_workspace() {
  if [ -L "$ws" ]; then
    refuse "$ws is a symbolic link: the demo does not run there."
  elif [ -e "$ws" ]; then
    [ -d "$ws" ] || refuse "$ws is not a folder: the demo does not run there."
    check_folder "$ws" workspace
  fi
}
check_workspace

# A running program holds a lock on pelmar.~lk in its folder for as long as
# it runs (flock, released by the system however the program ends). The
# script holds the same lock on descriptor 9 while it changes the workspace,
# so that no program runs there meanwhile; when a program holds it, the
# script stops before it changes anything. A file system without such locks
# stops nobody, as it does not stop the program.
lock=$ws/pelmar.~lk
take_lock() {
  local code=0
  flock --nonblock --conflict-exit-code 75 9 || code=$?
  if [ "$code" = 75 ]; then
    refuse "The program is already running in $ws; the workspace was left as it is. Close the program, then start the demo again."
  fi
}
# Only an existing lock file can be held: without one no program runs there.
if [ -f "$lock" ] && { exec 9<"$lock"; } 2>/dev/null; then
  take_lock
fi

if [ "${PELMAR_DEMO_FRESH:-0}" = 1 ] && [ -e "$ws" ]; then
  # Only a demo workspace is deleted, never a folder named by mistake.
  if [ ! -f "$ws/Pelmar.ini" ] || [ ! -d "$ws/Supplier" ]; then
    echo "$ws is not a demo workspace: not deleted" >&2
    exit 2
  fi
  rm -rf "$ws"
fi
# The workspace is the user's from here on: made now, for the user alone,
# it cannot be made by another user while the program builds (the folders
# above let nobody else move or replace it). One that another user made
# meanwhile is refused.
if [ ! -e "$ws" ] && [ ! -L "$ws" ]; then
  mkdir -m 0700 -- "$ws" 2>/dev/null || true
fi
check_workspace
[ -d "$ws" ] || refuse "$ws could not be made: the demo does not run there."
# The program may be started by hand while the demo builds.
exec 9<&-

# The first build of the program takes some minutes; later runs build only
# what changed. CMAKE_BUILD_PARALLEL_LEVEL sets how many jobs build at once.
bash "$root/scripts/install-deps.sh" build
build=${PELMAR_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target pelmar pelmardial pelmar-genprice

# Checked again right before the program goes in: the folder is still the
# user's alone, and no program runs there (one started during the build
# keeps its files); the lock is held until the program starts.
check_workspace
if { exec 9<>"$lock"; } 2>/dev/null; then
  take_lock
fi
if [ ! -f "$ws/Pelmar.ini" ]; then
  echo "New demo workspace: $ws"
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
# The supplier's files of a fresh day: the price list, dated today, and what
# demo/Supplier holds, put in anew where the last run received them. The
# demo's start-up receives the documents (the news among them) with the
# price list; its supplier keeps them, so that the documents command brings
# the invoice again.
"$build/tools/pelmar-genprice" --count 400 --out WaresCus.txt --zip "$ws/Supplier/.WARES.ZIP.new"
mv -f "$ws/Supplier/.WARES.ZIP.new" "$ws/Supplier/WARES.ZIP"
(cd "$root/demo/Supplier" && find . -type f) | while IFS= read -r f; do
  f=${f#./}
  cp "$root/demo/Supplier/$f" "$ws/Supplier/$(dirname -- "$f")/.~pelmar-demo-$(basename -- "$f")"
  mv -f "$ws/Supplier/$(dirname -- "$f")/.~pelmar-demo-$(basename -- "$f")" "$ws/Supplier/$f"
done

cd "$ws"
# The program takes the lock itself as it starts.
exec 9<&-
exec ./pelmar
