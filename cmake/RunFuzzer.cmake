# Runs the decoder fuzzer for a bounded time on a fresh copy of the seed corpus.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)
# A small quarantine keeps the run light on a shared machine; leaks still fail it.
set(ENV{ASAN_OPTIONS} "quarantine_size_mb=16:detect_leaks=1")
execute_process(
  COMMAND ${FUZZER} -max_total_time=20 -rss_limit_mb=512 -max_len=4096 -timeout=10
          -malloc_limit_mb=64 -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/
          ${WORK}/corpus
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the decoder fuzzer failed (${result}); inputs are in ${WORK}/artifacts")
endif()
