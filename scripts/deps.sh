#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -euo pipefail
# Besides DejaVu, the fonts of a usual desktop that prints (Courier is then
# Nimbus Mono PS): the tests that measure text run with DejaVu alone, then again
# with all of them.
packages=(qt6-base-dev qt6-translations-l10n cmake g++ ninja-build libsqlite3-dev fonts-dejavu-core
    fonts-urw-base35 fonts-noto-mono fonts-liberation2 poppler-utils xvfb xauth clang-format)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$sudo apt-get install -y --no-install-recommends "${missing[@]}" ||
    { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends "${missing[@]}"; }
