# Sourced by the bench scripts that time runs writing large files to tmpfs.
#
# warm_memory FOLDER BYTES writes as many zero bytes as the next timed run
# is about to write (and a little more) into FOLDER and removes them again,
# when FOLDER is on tmpfs. On a virtual machine, memory the guest has handed
# back to its host faults on its next first touch, which can make a copy
# into tmpfs twice as slow; without this, whichever run follows the larger
# removal would be favoured over the other. Every run, ours and the peer's
# alike, is preceded by it.
warm_memory() {
  [[ "$(stat -f -c %T "$1" 2>/dev/null)" == tmpfs ]] || return 0
  local file="$1/.warm-memory"
  dd if=/dev/zero of="$file" bs=1M count=$((($2 >> 20) + 64)) status=none
  rm -f "$file"
}

# warmed BYTES COMMAND...: warm_memory in $dir, then the command.
warmed() {
  local bytes=$1
  shift
  warm_memory "$dir" "$bytes"
  "$@"
}
