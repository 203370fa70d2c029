# The second build of tools/test: the whole project with AddressSanitizer
# and UndefinedBehaviorSanitizer, then the `unit` and `db` labels under it.
# Any sanitizer report fails the stage, also one from a test that passed or
# from a program a test started. Sourced by tools/test once its server runs
# and its test environment is set.

# sanitize_stage BUILD_DIR WORK_DIR [ctest args...]
sanitize_stage() {
  local build=$1 work=$2; shift 2
  local flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
  local reports="$work/sanitizer"
  rm -rf "$reports"; mkdir -p "$reports"

  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
      >"$work/cmake-asan.log" 2>&1 || { cat "$work/cmake-asan.log"; return 1; }
  # An instrumented compile takes up to a gigabyte: no more at once than memory holds.
  local jobs mem
  mem=$(awk '/^MemAvailable:/ { print int($2 / 1572864) }' /proc/meminfo)
  jobs=$(nproc); ((mem < jobs)) && jobs=$mem; ((jobs < 2)) && jobs=2
  cmake --build "$build" -j"$jobs" >"$work/build-asan.log" 2>&1 \
    || { grep -E 'error|Error' -A3 "$work/build-asan.log" | head -n 80; tail -n 20 "$work/build-asan.log"; return 1; }
  if grep -q 'warning:' "$work/build-asan.log"; then
    grep 'warning:' -A2 "$work/build-asan.log" | head -n 40
    log "the sanitizer build must stay free of warnings"; return 1
  fi
  log "sanitizer build ready at $((SECONDS - T0))s"

  # AddressSanitizer writes its reports to files of their own (log_path.PID);
  # UndefinedBehaviorSanitizer, beside it, writes to standard error, which
  # the test logs keep. Both stop the process at the first report. Leaks are
  # looked for in the unit tests only: Qt, fontconfig and libpq's TLS keep
  # memory until exit.
  local asan="log_path=$reports/asan:halt_on_error=1"
  local ubsan="halt_on_error=1:print_stacktrace=1"
  local rc=0 label leaks
  for label in unit db; do
    leaks=0; [ "$label" = unit ] && leaks=1
    # Its own template database: the first stage's may still be in use.
    ASAN_OPTIONS="$asan:detect_leaks=$leaks" UBSAN_OPTIONS="$ubsan" VESK_TEST_TEMPLATE=vesk_test_template_asan \
      ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900 -L "^$label\$" "$@" || rc=1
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
