#!/usr/bin/env bash
# Builds kel in Release, installs it with its shell integration and documentation, and runs it.
# Usage: scripts/install.sh [PREFIX]   (default /usr/local as root, else ~/.local)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

if [ "$(id -u)" -eq 0 ]; then prefix=${1:-/usr/local}; else prefix=${1:-$HOME/.local}; fi
need_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build build-release
cmake --install build-release >/dev/null
"$prefix/bin/kel" -v

case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo; echo "Note: $prefix/bin is not on your PATH; add it, e.g. export PATH=\"$prefix/bin:\$PATH\"" ;;
esac
cat <<MSG

kel is installed in $prefix/bin/kel.
To let kel change your shell's directory, load its shell function:
  bash: echo 'source $prefix/share/kel/kel.bash' >> ~/.bashrc
  zsh:  echo 'source $prefix/share/kel/kel.bash' >> ~/.zshrc
  fish: echo 'source $prefix/share/kel/kel.fish' >> ~/.config/fish/config.fish
then open a new shell and type, for example: kel -s (index your home), kel src
MSG
