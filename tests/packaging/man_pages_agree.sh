#!/bin/sh
# The manual pages agree with the programs' --help: every command and every option that --help
# lists is in the page's source.
#   man_pages_agree.sh MAN_SOURCE_DIR BIN_DIR
set -eu
man=$1
bin=$2
missing=0
# check PAGE WORD...: each WORD appears in PAGE as a bold word (*WORD*).
check() {
  page=$man/$1.1.scd
  shift
  for word in "$@"; do
    if ! grep -qF -- "*$word*" "$page"; then
      echo "man_pages_agree: $word is in the --help of $(basename "$page" .1.scd) but not in its page" >&2
      missing=1
    fi
  done
}
options() { grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]*//' | sort -u; }

check vidorra-cli $("$bin/vidorra-cli" --help | options)
commands=$("$bin/vidorra-cli" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NF && !/:$/ {print $1}')
[ -n "$commands" ] || { echo "man_pages_agree: no commands in vidorra-cli --help" >&2; exit 1; }
for c in $commands; do
  check vidorra-cli "$c" $("$bin/vidorra-cli" "$c" --help | options)
done
check quillon $(QT_QPA_PLATFORM=offscreen "$bin/quillon" --help | options)
if [ -x "$bin/vidorra" ]; then
  check vidorra $(QT_QPA_PLATFORM=offscreen "$bin/vidorra" --help | options)
fi
[ $missing -eq 0 ] && echo "man_pages_agree: every option of --help is in the manual pages"
exit $missing
