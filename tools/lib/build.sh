# Helpers of the builds of tools/test, sourced by it and by the sanitizer
# stage (tools/lib/sanitize.sh).

# log TEXT: one line of the run's journal, with the time.
declare -F log >/dev/null || log() { printf '[test %(%H:%M:%S)T] %s\n' -1 "$*"; }

# build_with_progress LOG BUILD_DIR [cmake --build options...]: builds with
# the whole output in LOG, and tells how far it is every tenth of the way.
build_with_progress() {
  local out=$1; shift
  local step=0 line
  cmake --build "$@" 2>&1 | tee "$out" | while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] && ((BASH_REMATCH[2] > 0)); then
      local now=$((BASH_REMATCH[1] * 10 / BASH_REMATCH[2]))
      if ((now > step)); then
        step=$now
        log "built ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} steps ($((now * 10))%)"
      fi
    fi
  done
  return "${PIPESTATUS[0]}"
}
