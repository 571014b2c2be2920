# Runs a libFuzzer program for a bounded time on a fresh copy of its seed corpus:
#   cmake -DFUZZER=prog -DSEEDS=dir -DWORK=dir [-DSECONDS=20] [-DMAX_LEN=4096] -P RunFuzzer.cmake
# Fails on any crash, sanitizer report, leak or oversized allocation; the input that did it is
# left in WORK/artifacts.
if(NOT SECONDS)
  set(SECONDS 20)
endif()
if(NOT MAX_LEN)
  set(MAX_LEN 4096)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)
# A small quarantine keeps the run light on a shared machine; leaks still fail it.
set(ENV{ASAN_OPTIONS} "quarantine_size_mb=16:detect_leaks=1")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -rss_limit_mb=512 -max_len=${MAX_LEN} -timeout=10
          -malloc_limit_mb=64 -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/
          ${WORK}/corpus
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  get_filename_component(name ${FUZZER} NAME)
  message(FATAL_ERROR "${name} failed (${result}); inputs are in ${WORK}/artifacts")
endif()
