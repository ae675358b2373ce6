#!/usr/bin/env bash
# Builds kel in Release, installs it with its manual, shell integration and systemd units, and
# runs it; or takes an install away again.
# Usage: scripts/install.sh [PREFIX]               (default /usr/local as root, else ~/.local)
#        scripts/install.sh --uninstall [PREFIX]   removes exactly what the install put there
# KEL_BUILD_DIR names the build directory (default build-release).
#
# The install records what it put in PREFIX (its files, and the directories it had to create)
# in PREFIX/share/kel/install-manifest.txt; the uninstall removes those and nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

uninstall=0
if [ "${1-}" = --uninstall ]; then
  uninstall=1
  shift
fi
if [ "$(id -u)" -eq 0 ]; then prefix=${1:-/usr/local}; else prefix=${1:-$HOME/.local}; fi
prefix=$(realpath -m -s -- "$prefix")
manifest=$prefix/share/kel/install-manifest.txt

# Manifest lines are absolute paths below the prefix; a directory's line ends in "/".
if [ "$uninstall" -eq 1 ]; then
  if [ ! -f "$manifest" ]; then
    echo "Kel: no install of kel found in $prefix (no $manifest)" >&2
    exit 1
  fi
  dirs=()
  while IFS= read -r path; do
    case $path in
      */../* | */./* | */.. | */.) echo "Kel: $path is not a plain path, left alone" >&2 ;;
      "$prefix"/) dirs+=("$prefix") ;;
      "$prefix"/*/) dirs+=("${path%/}") ;;
      "$prefix"/*) if [ -f "$path" ] || [ -L "$path" ]; then rm -f -- "$path"; fi ;;
      *) echo "Kel: $path is not below $prefix, left alone" >&2 ;;
    esac
  done <"$manifest"
  rm -f -- "$manifest"
  # Deepest first; a directory that now holds something else stays.
  printf '%s\n' "${dirs[@]}" | awk '{print length, $0}' | sort -rn | cut -d' ' -f2- |
    while IFS= read -r dir; do
      [ -d "$dir" ] || continue
      rmdir -- "$dir" 2>/dev/null || echo "Kel: $dir is not empty, left in place" >&2
    done
  echo "kel is uninstalled from $prefix."
  exit 0
fi

need_packages "${BUILD_PACKAGES[@]}"
build=${KEL_BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_TESTS=OFF -DKEL_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$build"

# The directories the install will create: those of a trial install that do not exist yet,
# and those a previous install created.
trial=$(mktemp -d)
trap 'rm -rf "$trial"' EXIT
DESTDIR=$trial cmake --install "$build" >/dev/null
created=()
while IFS= read -r file; do
  dir=$(dirname "${file#"$trial"}")
  while [ "${#dir}" -ge "${#prefix}" ] && [ "$dir" != / ]; do
    [ -d "$dir" ] || created+=("$dir/")
    dir=$(dirname "$dir")
  done
done < <(find "$trial" -type f -o -type l)
if [ -f "$manifest" ]; then
  while IFS= read -r path; do
    case $path in */) [ -d "$path" ] && created+=("$path") ;; esac
  done <"$manifest"
fi

cmake --install "$build" >/dev/null
{
  cat "$build/install_manifest.txt"
  echo
  printf '%s\n' "${created[@]}"
} | sed '/^$/d' | sort -u >"$manifest.new"
mv -f -- "$manifest.new" "$manifest"
"$prefix/bin/kel" -v

case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo; echo "Note: $prefix/bin is not on your PATH; add it, e.g. export PATH=\"$prefix/bin:\$PATH\"" ;;
esac
cat <<MSG

kel is installed in $prefix/bin/kel; its manual: man kel.
To let kel change your shell's directory (and complete names with Tab), load its shell function:
  bash: echo 'source $prefix/share/kel/kel.bash' >> ~/.bashrc
  zsh:  echo 'source $prefix/share/kel/kel.bash' >> ~/.zshrc
  fish: echo 'source $prefix/share/kel/kel.fish' >> ~/.config/fish/config.fish
then open a new shell and type, for example: kel -s (index your home), kel src
To rescan your home daily:
  systemctl --user link $prefix/share/kel/kel-scan.service
  systemctl --user enable --now $prefix/share/kel/kel-scan.timer
To remove kel again: scripts/install.sh --uninstall $prefix
MSG
