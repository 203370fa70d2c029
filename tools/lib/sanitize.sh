# The second build of tools/test: the project's tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the `unit`, `db` and
# `gui` labels run under them (the windows under a virtual X server). Any
# sanitizer report fails the stage, also one from a test that passed or from
# a program a test started. Sourced by tools/test once its server runs and
# its test environment is set; it can be sourced by hand as well, with a
# server named by PGHOST / PGPORT / PGUSER.
#
# Only what the labels run is built (their test programs, the template
# fixture and the files the tests read beside the program), with the
# project's libraries as shared objects (each test program holds its own
# code only), with line tables only (-g1) for the sanitizers' stacks, and
# without AddressSanitizer's
# guard zones around globals (--param=asan-globals=0: they doubled every test
# program with their data and relocations; heap and stack stay guarded): a
# fraction of the disk of a full debug build. It says how far it is as the first build does, and at the end
# how much disk it took at most and how long; its build folder is removed
# then, unless VESK_SANITIZE_KEEP=1.
#
# Environment: VESK_SANITIZE_LABELS (default "unit db gui"),
# VESK_SANITIZE_TARGETS (a regular expression: only the tests it matches,
# for a try by hand), VESK_SANITIZE_TEMPLATE (the template database's name,
# for a server others use too), VESK_SANITIZE_KEEP.

. "$(dirname "${BASH_SOURCE[0]}")/build.sh"

# The disk the folder takes, in megabytes.
sanitize_disk_mb() { du -sm "$1" 2>/dev/null | awk '{ print $1 }'; }

# sanitize_stage BUILD_DIR WORK_DIR [ctest args...]
sanitize_stage() {
  local build=$1 start=$SECONDS peak=0 rc=0
  sanitize_run "$@" || rc=1
  local now; now=$(sanitize_disk_mb "$build"); ((now > peak)) && peak=$now
  if [ "${VESK_SANITIZE_KEEP:-0}" = 1 ]; then
    log "sanitizer build kept in $build"
  else
    rm -rf "$build"
  fi
  log "sanitizer stage: $(awk -v m="$peak" 'BEGIN { printf "%.1f", m / 1024 }') GB of disk at most," \
      "$(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s"
  return "$rc"
}

sanitize_run() {
  local build=$1 work=$2 rc=0; shift 2
  local flags="-fsanitize=address,undefined -fno-omit-frame-pointer --param=asan-globals=0"
  local opt="-O2 -g1 -DNDEBUG"
  local reports="$work/sanitizer"
  local labels=${VESK_SANITIZE_LABELS:-unit db gui}
  rm -rf "$reports"; mkdir -p "$reports"

  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SHARED_LIBRARIES=ON \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="$opt" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
      >"$work/cmake-asan.log" 2>&1 || { cat "$work/cmake-asan.log"; return 1; }

  # The tests of the labels (each is the program of its name; the template
  # fixture, db_template, comes with them and is vesk_make_test_template's)
  # and the files copied beside the program.
  local regex tests
  regex="^($(echo "$labels" | tr ' ' '|'))\$"
  tests=$(ctest --test-dir "$build" -N -L "$regex" ${VESK_SANITIZE_TARGETS:+-R "$VESK_SANITIZE_TARGETS"} \
            | sed -nE 's/^ *Test +#[0-9]+: +([^ ]+).*/\1/p' | grep -vx db_template)
  [ -n "$tests" ] || { log "no test in the labels $labels"; return 1; }
  local targets=(vesk_make_test_template vesk_sql vesk_data vesk_filters vesk_gendocs_xml vesk_bulletinjaune)
  local t
  for t in $tests; do targets+=("$t"); done
  log "sanitizer build of $(echo "$tests" | wc -w) test programs in $build"

  # An instrumented compile takes up to a gigabyte: no more at once than memory holds.
  local jobs mem
  mem=$(awk '/^MemAvailable:/ { print int($2 / 1572864) }' /proc/meminfo)
  jobs=$(nproc); ((mem < jobs)) && jobs=$mem; ((jobs < 2)) && jobs=2
  build_with_progress "$work/build-asan.log" "$build" -j"$jobs" --target "${targets[@]}" \
    || { grep -E 'error|Error' -A3 "$work/build-asan.log" | head -n 80; tail -n 20 "$work/build-asan.log"; return 1; }
  if grep -q 'warning:' "$work/build-asan.log"; then
    grep 'warning:' -A2 "$work/build-asan.log" | head -n 40
    log "the sanitizer build must stay free of warnings"; return 1
  fi
  log "sanitizer build ready ($(sanitize_disk_mb "$build") MB)"

  # AddressSanitizer writes its reports to files of their own (log_path.PID);
  # UndefinedBehaviorSanitizer, beside it, writes to standard error, which
  # the test logs keep. Both stop the process at the first report. Leaks are
  # looked for in the unit tests only: Qt, fontconfig and libpq's TLS keep
  # memory until exit.
  local asan="log_path=$reports/asan:halt_on_error=1"
  local ubsan="halt_on_error=1:print_stacktrace=1"
  local label leaks runner
  for label in $labels; do
    leaks=0; [ "$label" = unit ] && leaks=1
    # the windows on a virtual X server, as in the first stage
    runner=(); [ "$label" = gui ] && runner=(env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
    log "sanitizer: the $label tests"
    # Its own template database: the first stage's may still be in use.
    ASAN_OPTIONS="$asan:detect_leaks=$leaks" UBSAN_OPTIONS="$ubsan" \
      VESK_TEST_TEMPLATE="${VESK_SANITIZE_TEMPLATE:-vesk_test_template_asan}" \
      "${runner[@]}" ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900 -L "^$label\$" \
      ${VESK_SANITIZE_TARGETS:+-R "$VESK_SANITIZE_TARGETS"} "$@" || rc=1
    # the output of every test, passed ones included
    cp "$build/Testing/Temporary/LastTest.log" "$reports/ctest-$label.log" 2>/dev/null || true
  done
  local found=0 f
  for f in "$reports"/asan.*; do
    [ -e "$f" ] || continue
    found=1; echo "---- $(basename "$f")"; head -n 60 "$f"
  done
  if grep -l -E 'runtime error:|ERROR: (Address|Leak)Sanitizer|SUMMARY: UndefinedBehaviorSanitizer' \
       "$reports"/ctest-*.log >/dev/null 2>&1; then
    found=1
    grep -h -E -A12 'runtime error:|ERROR: (Address|Leak)Sanitizer' "$reports"/ctest-*.log | head -n 80
  fi
  if ((found)); then
    log "sanitizer reports (above)"; rc=1
  fi
  return "$rc"
}
