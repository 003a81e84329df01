#!/usr/bin/env bash
# Installs what is missing, builds the VST3 module (Release) and installs it into ~/.vst3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# ccache (when installed) may reuse objects across checkouts; juce_core stamps __DATE__.
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
"$root/tools/install-packages.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" --target QVMoravel_VST3 -j"$(nproc)"

bundle="$root/build/plugin/QVMoravel_artefacts/Release/VST3/QV Moravel.vst3"
dest="$HOME/.vst3"
mkdir -p "$dest"
# Copy beside the old bundle, then swap, so a failed copy leaves the installed one alone.
tmp="$(mktemp -d "$dest/.QV Moravel.vst3.XXXXXX")"
chmod 755 "$tmp"
cp -R "$bundle/." "$tmp/"
if [ -e "$dest/QV Moravel.vst3" ]; then
    old="$(mktemp -d "$dest/.QV Moravel.old.XXXXXX")"
    mv "$dest/QV Moravel.vst3" "$old/"
    mv "$tmp" "$dest/QV Moravel.vst3"
    rm -rf "$old"
else
    mv "$tmp" "$dest/QV Moravel.vst3"
fi
echo "Installed: $dest/QV Moravel.vst3"
