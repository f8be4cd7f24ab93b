#!/bin/sh
# The signature check fails where a file was changed after signing: one byte
# of code (its page fails) and one byte of a load command (page 0 fails).
#   signature_sees_changes.sh VERIFIER BUNDLE SCRATCH
set -eu
verifier=$1 bundle=$2 scratch=$3
mkdir -p "$scratch"
# tamper OFFSET NAME: a copy of the bundle with the byte at OFFSET flipped.
tamper() {
  copy=$scratch/$2
  cp "$bundle" "$copy"
  byte=$(od -An -tu1 -j "$1" -N1 "$copy" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$copy" bs=1 seek="$1" conv=notrunc 2>/dev/null
  echo "$copy"
}
status=0
for case in "20480 page 5 " "40 page 0 "; do
  offset=${case%% *}
  want=${case#* }
  copy=$(tamper "$offset" "flipped-at-$offset.xlib")
  if report=$(python3 "$verifier" "$copy"); then
    echo "byte $offset changed, and the signature still verifies" >&2
    status=1
  elif printf '%s\n' "$report" | grep -q "$want(bytes"; then
    echo "byte $offset changed: $(printf '%s\n' "$report" | grep "$want(bytes")"
  else
    printf 'byte %s changed, but the report does not name %s:\n%s\n' "$offset" "$want" "$report" >&2
    status=1
  fi
done
exit $status
