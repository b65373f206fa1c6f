# Sanitizer builds. KIV_SANITIZE: AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer; KIV_SANITIZE_THREAD: ThreadSanitizer, in a build folder of its own.
# Every program of a sanitizer build carries the runtime's default options and the leak
# suppressions of cmake/sanitizers/defaults.cpp, so a test binary run directly from bin/ behaves
# as under CTest.
option(KIV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KIV_SANITIZE_THREAD "Build with ThreadSanitizer (a build folder of its own)" OFF)

if(KIV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KIV_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# kiv_sanitizer_defaults(): called once all targets exist; links the defaults into every program.
function(kiv_sanitizer_defaults)
  if(NOT KIV_SANITIZE AND NOT KIV_SANITIZE_THREAD)
    return()
  endif()
  add_library(kiv_sanitizer_defaults OBJECT ${CMAKE_SOURCE_DIR}/cmake/sanitizers/defaults.cpp)
  set(directories ${CMAKE_SOURCE_DIR})
  while(directories)
    list(POP_FRONT directories directory)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE kiv_sanitizer_defaults)
      endif()
    endforeach()
  endwhile()
endfunction()
