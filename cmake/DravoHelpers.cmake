# Helpers shared by every folder of the build.

# dravo_add_library(<name> [LIBS <targets>...])
# One static library per source folder; its sources are the folder's .cpp/.h files.
function(dravo_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# dravo_add_test(<name> SOURCES <files>... [LIBS <targets>...])
# A GoogleTest executable whose main creates the application object; every
# test case is discovered and runs as its own process under CTest.
function(dravo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE dravo_test_main ${ARG_LIBS})
  # The project version, read back by the logger's start-up banner.
  dravo_embed_version(${name})
  # Each test's time limit; the sanitizer builds run several times slower.
  set(_timeout 120)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
    set(_timeout 900)
  elseif(CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
    set(_timeout 480)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${_timeout})
endfunction()

# dravo_add_folder_tests(LIBS <targets>...)
# Every <name>_test.cpp of the calling folder becomes test executable <name>_test.
function(dravo_add_folder_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    dravo_add_test(${_n} SOURCES ${_t} LIBS ${ARG_LIBS})
  endforeach()
endfunction()
