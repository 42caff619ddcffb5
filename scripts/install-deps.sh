#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# when any of them is missing.  Usage: install-deps.sh [build|test]
set -euo pipefail

# unar (with lsar) unpacks received RAR archives and zip packs ZIP letters:
# the program runs them. LibreOffice Calc takes the spreadsheet exports; its
# UNO SDK (libreoffice-dev) is what the program talks to it through, and its
# Russian language pack lets it speak Russian as the program does. ppp
# (pppd and chat) is what the dial library dials the modem with. The
# windows and reports are drawn for the Windows fonts: fonts-liberation2 has
# their metric twins, which the program names in their place.
build_pkgs=(build-essential cmake ninja-build qt6-base-dev qt6-translations-l10n
            libcurl4-openssl-dev libarchive-dev fonts-dejavu-core fonts-liberation2
            python3 unar zip libreoffice-calc libreoffice-dev libreoffice-l10n-ru ppp)
test_pkgs=(python3-pyftpdlib python3-aiosmtpd tinyproxy-bin unzip curl)

want=("${build_pkgs[@]}")
[ "${1:-build}" = test ] && want+=("${test_pkgs[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=300 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${missing[@]}"
