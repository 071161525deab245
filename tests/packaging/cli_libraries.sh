#!/bin/sh
# vidorra-cli runs where no desktop is installed: it must not load SDL or Qt's window libraries.
# Usage: cli_libraries.sh VIDORRA_CLI
set -eu
libs=$(ldd "$1")
echo "$libs"
if echo "$libs" | grep -E 'libSDL2|libQt6Widgets|libQt6Gui|libQt6WebEngine'; then
  echo "vidorra-cli links the libraries above" >&2
  exit 1
fi
