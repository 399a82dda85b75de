# The fuzz targets (the "fuzz" preset builds them with clang in build-fuzz/): libFuzzer drives
# each one, the whole game is built with its coverage and under AddressSanitizer and
# UndefinedBehaviorSanitizer, so any report ends the run as a finding. tools/fuzz.sh runs them.
foreach(name ini_text script save_start)
  add_executable(fuzz_${name} fuzz/${name}_fuzz.cpp)
  target_link_libraries(fuzz_${name} PRIVATE pebblerage_game)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_sources(fuzz_${name} PRIVATE tools/sanitize/keep_libraries_loaded.cpp)
endforeach()
