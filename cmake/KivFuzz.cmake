# libFuzzer targets for the parsers of outside input. They need clang: configure with
# CXX=clang++ -DKIV_FUZZ=ON. Every build compiles the fuzz entry functions and replays the
# committed corpus as ordinary tests; only the fuzzer executables need this option.
option(KIV_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(KIV_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KIV_FUZZ needs clang++ (libFuzzer)")
endif()

# The code under test is compiled again with coverage and sanitizers.
set(KIV_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                           -fno-omit-frame-pointer)

# kiv_fuzz_instrument(<target>): compiles a target's own sources for fuzzing.
function(kiv_fuzz_instrument target)
  target_compile_options(${target} PRIVATE ${KIV_FUZZ_COMPILE_FLAGS})
endfunction()

# kiv_add_fuzzer(<name> [CORPUS <folder>] SOURCES <files...> [LIBS <targets...>]): one libFuzzer
# executable, started from its committed corpus by scripts/fuzz.sh (bin/fuzzers.txt lists them).
function(kiv_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KIV_FUZZERS "${name} ${F_CORPUS}")
  kiv_fuzz_instrument(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  if(F_LIBS)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
  endif()
endfunction()

# kiv_fuzzer_list(): called once all targets exist; writes bin/fuzzers.txt, one line per fuzzer:
# its name and its corpus folder (none for a fuzzer that starts from nothing).
function(kiv_fuzzer_list)
  if(KIV_FUZZ)
    get_property(fuzzers GLOBAL PROPERTY KIV_FUZZERS)
    list(JOIN fuzzers "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/bin/fuzzers.txt "${text}\n")
  endif()
endfunction()
