# An error or result answered and thrown away is refused (platform/foundation/error.h marks them nodiscard): each
# is handled or logged where it is made, or dropped in so many words with a cast to void.
set(TANDIVO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers
    -Werror=unused-result)

# Precompiled headers: the standard library and the JSON library (and for the tests the test framework) are
# parsed, and their templates instantiated, once per build instead of once per file. Over a sample of files
# compiled both ways, a product file took about half the processor time with its prefix and a test file about a
# third less. Every target takes the prefix of one of four holders, so each prefix compiles once. A prefix is
# not free: a file that does not include the JSON library took about a fifth longer with the prefix that holds
# it, so such a file takes a prefix without it. The prefix is forced into each file of those targets, so a file
# that uses one of these headers without including it still builds; a build with TANDIVO_PRECOMPILED_HEADERS=OFF
# compiles every file exactly as written and shows such a file.
option(TANDIVO_PRECOMPILED_HEADERS "Share precompiled prefixes of the standard, JSON and test framework headers" ON)
set(TANDIVO_PREFIX_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <filesystem> <fstream> <functional> <map>
  <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <unordered_map> <utility> <variant> <vector>)

# The code of holder name's prefix: every inline function and template instantiation it holds is compiled once,
# into ${name}_code, which each user links, instead of into every file that uses it: the test files took 3 to 4 %
# less processor time (two whole builds from an empty cache side by side, and samples compiled in turns); the
# product's files, which use fewer of the prefixes' functions, about the same. The prefix is compiled into an
# object as it is, under the build's code generation options (optimisation), which its users share.
# Clang's alone, and not in a sanitized build: with another compiler each file keeps its own copy and the code is
# an empty library; so under the sanitizers, where two prefixes' code in one program register the runtime's type
# names twice, which the address sanitizer's check of one definition stops the program for.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT TANDIVO_SANITIZE)
  set(TANDIVO_PREFIX_CODE "code apart")
else()
  set(TANDIVO_PREFIX_CODE "code in each user")
endif()
function(tandivo_prefix_code name)
  if(NOT TANDIVO_PREFIX_CODE STREQUAL "code apart")
    add_library(${name}_code INTERFACE)
    return()
  endif()
  set(prefix ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir/cmake_pch.hxx.pch)
  set(code ${CMAKE_CURRENT_BINARY_DIR}/prefix/${name}_code.o)
  target_compile_options(${name} PRIVATE -fpch-codegen)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  separate_arguments(build_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
  get_property(directory_options DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  # The prefix's macros were expanded when it was made: the compiler would only warn that the map goes unused.
  list(FILTER directory_options EXCLUDE REGEX "^-fmacro-prefix-map=")
  add_custom_command(OUTPUT ${code}
    COMMAND ${CMAKE_CXX_COMPILER} ${build_flags} ${directory_options} -c ${prefix} -o ${code}
    # A prefix with the test framework also holds the runtime's type descriptions of the fundamental types,
    # strongly, as the C++ runtime itself does: weak, two prefixes' code links into one program.
    COMMAND ${CMAKE_OBJCOPY} --weaken ${code}
    DEPENDS ${name} ${prefix}
    COMMENT "Compiling the code of the ${name} prefix"
    VERBATIM)
  add_library(${name}_code STATIC ${code})
  # It holds every inline function of the prefix's headers, used or not, some calling into the runtime's own
  # unexported helpers: its users' links keep only what something calls.
  set_target_properties(${name}_code PROPERTIES LINKER_LANGUAGE CXX)
  target_link_options(${name}_code INTERFACE -Wl,--gc-sections)
endfunction()

# A holder compiles only its prefix: the common headers and the given ones, under the definitions of the given
# libraries. Those must be the definitions the prefix's headers read in every user (the test framework's),
# since the compiler refuses a prefix built under other definitions and parses the headers again.
function(tandivo_prefix_holder name)
  cmake_parse_arguments(PARSE_ARGV 1 holder "" "" "HEADERS;LIBRARIES")
  if(NOT TANDIVO_PRECOMPILED_HEADERS)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/prefix/${name}.cpp CONTENT "// The ${name} prefix's own unit.\n")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/prefix/${name}.cpp)
  # -Wpedantic changes the predefined macros, so the holder compiles with the users' warnings.
  target_compile_options(${name} PRIVATE ${TANDIVO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${holder_LIBRARIES})
  target_precompile_headers(${name} PRIVATE ${TANDIVO_PREFIX_HEADERS} ${holder_HEADERS})
  tandivo_prefix_code(${name})
  # The compiler cache hashes this in place of the prefix itself (CCACHE_PCH_EXTSUM, scripts/build), which names
  # the checkout's folders and so differs in every clone. What the prefix holds is hashed anyway: its headers are
  # among those each user's dependency list names, whose contents the cache hashes in depend mode. Whether its
  # users' objects call the prefix's code or hold it is hashed too, as the prefix is built for one or the other.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir/cmake_pch.hxx.pch.sum
    CONTENT "${name} (${TANDIVO_PREFIX_CODE}): ${TANDIVO_PREFIX_HEADERS} ${holder_HEADERS}\n")
endfunction()

# The target compiles with the holder's prefix, and links the prefix's code.
function(tandivo_use_prefix target holder)
  if(TANDIVO_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${holder})
    target_link_libraries(${target} PRIVATE ${holder}_code)
  endif()
endfunction()

# Whether file, as written, includes the JSON library's header, itself or through the project's own headers
# (answered once a configure for each file).
function(tandivo_reaches_json file result)
  string(MAKE_C_IDENTIFIER "${file}" key)
  get_property(walked GLOBAL PROPERTY tandivo_json_${key} SET)
  if(NOT walked)
    # Marked first, so that headers including each other end the walk.
    set_property(GLOBAL PROPERTY tandivo_json_${key} NO)
    set(reaches NO)
    get_filename_component(folder ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(line MATCHES "<nlohmann/json\\.hpp>")
        set(reaches YES)
        break()
      elseif(line MATCHES "\"([^\"]+)\"")
        set(included)
        if(EXISTS ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1})
          set(included ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1})
        elseif(EXISTS ${folder}/${CMAKE_MATCH_1})
          set(included ${folder}/${CMAKE_MATCH_1})
        endif()
        if(included)
          tandivo_reaches_json(${included} through)
          if(through)
            set(reaches YES)
            break()
          endif()
        endif()
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY tandivo_json_${key} ${reaches})
  endif()
  get_property(known GLOBAL PROPERTY tandivo_json_${key})
  set(${result} ${known} PARENT_SCOPE)
endfunction()

# Compiles sources into target (made already, with its options and libraries), each file with the prefix it
# calls for: json_holder's, with the JSON library, for a file that includes that library, and plain_holder's
# for the others, which would otherwise instantiate its parser for nothing. The files of the second kind go
# through an object library of their own, with the target's libraries. The choice is made at configure time:
# a file whose includes change since then still builds (it includes what it uses), at most a little slower.
function(tandivo_compile_sources target json_holder plain_holder)
  cmake_parse_arguments(PARSE_ARGV 3 compile "" "" "SOURCES;LIBRARIES")
  set(with_json)
  set(without_json)
  foreach(source IN LISTS compile_SOURCES)
    tandivo_reaches_json(${source} reaches)
    if(reaches)
      list(APPEND with_json ${source})
    else()
      list(APPEND without_json ${source})
    endif()
  endforeach()
  if(NOT TANDIVO_PRECOMPILED_HEADERS OR NOT with_json OR NOT without_json)
    target_sources(${target} PRIVATE ${compile_SOURCES})
    if(with_json)
      tandivo_use_prefix(${target} ${json_holder})
    else()
      tandivo_use_prefix(${target} ${plain_holder})
    endif()
    return()
  endif()
  target_sources(${target} PRIVATE ${with_json})
  tandivo_use_prefix(${target} ${json_holder})
  add_library(${target}_without_json OBJECT ${without_json})
  target_include_directories(${target}_without_json PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${target}_without_json PRIVATE ${TANDIVO_WARNINGS})
  target_link_libraries(${target}_without_json PRIVATE ${compile_LIBRARIES})
  tandivo_use_prefix(${target}_without_json ${plain_holder})
  # The objects join target, which links what they call.
  if(TANDIVO_PRECOMPILED_HEADERS)
    target_link_libraries(${target} PRIVATE ${plain_holder}_code)
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_without_json>)
endfunction()

# One static library per folder (or list of folders), its sources found by glob so that new files need no edit
# here. Each file takes the prefix with the JSON library when it includes that library, the standard one if not.
function(tandivo_library name dirs)
  set(sources)
  foreach(dir IN LISTS dirs)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${TANDIVO_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARGN})
    tandivo_compile_sources(${name} tandivo_prefix tandivo_standard_prefix SOURCES ${sources} LIBRARIES ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# The ctest entries of a test program, listed from it each time it is built (tandivo_test_entries.cmake): one
# entry a test suite, "<program>.<suite>", and four for each suite SPLIT names; only the tests FILTER
# picks (a --gtest_filter), all when it is empty. PROPERTIES are pairs of an entry property and its value. Until
# the program is built, ctest lists one entry, "<program>_NOT_BUILT", which fails.
function(tandivo_test_entries program suffix)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FILTER" "SPLIT;PROPERTIES")
  set(parameters ${CMAKE_CURRENT_BINARY_DIR}/${program}${suffix}_entry_parameters.cmake)
  set(entries ${CMAKE_CURRENT_BINARY_DIR}/${program}${suffix}_entries.cmake)
  file(CONFIGURE OUTPUT ${parameters} CONTENT [==[
set(entry_name [=[@program@]=])
set(entry_filter [=[@arg_FILTER@]=])
set(entry_split [=[@arg_SPLIT@]=])
set(entry_properties [=[@arg_PROPERTIES@]=])
set(entry_file [=[@entries@]=])
]==] @ONLY)
  # Listed again when the program, what it is asked or the listing itself changes.
  add_custom_command(OUTPUT ${entries}
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${program}> -D PARAMETERS=${parameters}
      -P ${PROJECT_SOURCE_DIR}/cmake/tandivo_test_entries.cmake
    DEPENDS ${program} ${parameters} ${PROJECT_SOURCE_DIR}/cmake/tandivo_test_entries.cmake VERBATIM)
  add_custom_target(${program}${suffix}_entries ALL DEPENDS ${entries})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${program}${suffix}_include.cmake)
  file(CONFIGURE OUTPUT ${include_file} CONTENT [==[
if(EXISTS [=[@entries@]=])
  include([=[@entries@]=])
else()
  add_test(@program@_NOT_BUILT @program@_NOT_BUILT)
endif()
]==] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# One test executable per test folder; every *_test.cpp in it is part of it. Its tests are ctest entries a suite
# each (four for each suite SPLIT names), but those a DISCOVERY_FILTER (a --gtest_filter) leaves out,
# which the caller registers otherwise. Each file takes the tests' prefix with the JSON library when it includes
# that library, the standard one if not. LABEL is given to every entry. The tests an INSTRUMENT filter picks
# measure one of the suite's instruments against the faults made by rule from the code: they are labelled
# instrument beside LABEL, and scripts/test runs them under its first seed alone. For a program whose entries
# are all long, COST is each entry's ctest cost and TIMEOUT its limit (300 seconds otherwise).
function(tandivo_test_folder name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DISCOVERY_FILTER;LABEL;INSTRUMENT;COST;TIMEOUT" "SPLIT")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(libraries tandivo_test_support ${arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gmock)
  add_executable(${name})
  target_compile_options(${name} PRIVATE ${TANDIVO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${libraries})
  if(TARGET tandivo_threads_of_its_own)
    target_link_libraries(${name} PRIVATE tandivo_threads_of_its_own)
  endif()
  tandivo_compile_sources(${name} tandivo_test_prefix tandivo_standard_test_prefix SOURCES ${sources}
    LIBRARIES ${libraries})
  # A test's body runs once: inlining into it what it calls gains no time worth having and makes each body a
  # large function for the optimiser, which took a tenth to a sixth of a test file's compile (the inliner's
  # threshold lowered from 225; the product, the test support and the benches keep theirs).
  set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "-mllvm;-inline-threshold=25")
  # Listed entries are read only when the suite runs, past the reach of tandivo_entry_settings: they take its
  # settings here.
  set(limit 300)
  if(arg_TIMEOUT)
    set(limit ${arg_TIMEOUT})
  endif()
  tandivo_sanitized_limit(limit)
  set(common TIMEOUT ${limit} RESOURCE_GROUPS ${TANDIVO_PROCESSOR_SLOT})
  if(arg_COST)
    list(APPEND common COST ${arg_COST})
  endif()
  # A test that starts a thread of its own in an entry not labelled threaded fails (tests/support/threads).
  set(threaded 0)
  if(arg_LABEL STREQUAL "threaded")
    set(threaded 1)
  endif()
  list(APPEND common ENVIRONMENT "TANDIVO_RESOURCES=${PROJECT_SOURCE_DIR}/resources")
  set(properties ${common} ENVIRONMENT_MODIFICATION "TANDIVO_ENTRY_THREADED=set:${threaded}")
  if(arg_LABEL)
    list(APPEND properties LABELS ${arg_LABEL})
  endif()
  set(filter "${arg_DISCOVERY_FILTER}")
  if(arg_INSTRUMENT)
    # A gtest filter's patterns after its "-" are those it leaves out.
    if(filter MATCHES "-")
      set(filter "${filter}:${arg_INSTRUMENT}")
    else()
      set(filter "${filter}-${arg_INSTRUMENT}")
    endif()
    set(instrument_labels instrument)
    if(arg_LABEL)
      string(APPEND instrument_labels ",${arg_LABEL}")
    endif()
    tandivo_test_entries(${name} _instrument FILTER "${arg_INSTRUMENT}" SPLIT ${arg_SPLIT}
      PROPERTIES ${common} ENVIRONMENT_MODIFICATION "TANDIVO_ENTRY_THREADED=set:${threaded}"
      LABELS ${instrument_labels})
  endif()
  tandivo_test_entries(${name} "" FILTER "${filter}" SPLIT ${arg_SPLIT} PROPERTIES ${properties})
endfunction()

# Settings every entry of a folder takes, given once it has them all: called at the end of a folder that adds
# entries, after the last of them.
# - A processor: each entry holds a slot of the "cpus" resource while it runs (scripts/test gives the suite one
#   slot a processor), but those labelled waits, which mostly wait out the executable's launch screen and take
#   a quarter of a processor or less: they run beside the others instead of keeping a processor idle.
# - Under the sanitizers a program runs several times slower (each allocation and memory access checked) and
#   takes seconds rather than a fraction of one just to start (the loader first relocates some four million
#   addresses of a program of several hundred megabytes): there each entry gets three times its limit.
# The longest entries also carry a ctest cost, given where they are made (COST: about the seconds each takes on
# one processor): without a record of an earlier run (a fresh clone's first seed) ctest starts entries in the
# order they are declared, and starts those with a cost first.
set(TANDIVO_PROCESSOR_SLOT "cpus:1")
# The limit, in seconds, in the variable named limit_var, as this build gives it.
function(tandivo_sanitized_limit limit_var)
  if(TANDIVO_SANITIZE)
    math(EXPR limit "${${limit_var}} * 3")
    set(${limit_var} ${limit} PARENT_SCOPE)
  endif()
endfunction()
function(tandivo_entry_settings)
  get_property(entries DIRECTORY PROPERTY TESTS)
  foreach(entry IN LISTS entries)
    get_test_property(${entry} LABELS labels)
    if(NOT "waits" IN_LIST labels)
      set_tests_properties(${entry} PROPERTIES RESOURCE_GROUPS ${TANDIVO_PROCESSOR_SLOT})
    endif()
    # An entry made here by hand tells its programs whether it is labelled threaded, as a listed one does, so
    # that a test starting threads of its own in one not so labelled fails there too (tests/support/threads).
    get_test_property(${entry} ENVIRONMENT environment)
    get_test_property(${entry} ENVIRONMENT_MODIFICATION modification)
    if(NOT "${environment};${modification}" MATCHES "TANDIVO_ENTRY_THREADED")
      set(threaded 0)
      if("threaded" IN_LIST labels)
        set(threaded 1)
      endif()
      set_property(TEST ${entry} APPEND PROPERTY ENVIRONMENT_MODIFICATION "TANDIVO_ENTRY_THREADED=set:${threaded}")
    endif()
    get_test_property(${entry} TIMEOUT limit)
    if(TANDIVO_SANITIZE AND limit)
      tandivo_sanitized_limit(limit)
      set_tests_properties(${entry} PROPERTIES TIMEOUT ${limit})
    endif()
  endforeach()
endfunction()

# What a test needs to play a documented command as a member types it, scripts/run and its arguments, on
# this build: the build's folder and settings, with which the script's build step finds nothing to do.
set(TANDIVO_RUN_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/run)
set(TANDIVO_RUN_ENVIRONMENT "TANDIVO_BUILD_DIR=${CMAKE_BINARY_DIR}" "TANDIVO_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
    "TANDIVO_SANITIZE=${TANDIVO_SANITIZE}" "TANDIVO_PRECOMPILED_HEADERS=${TANDIVO_PRECOMPILED_HEADERS}"
    "TANDIVO_RESOURCES=${PROJECT_SOURCE_DIR}/resources")

# A test entry that plays a documented "scripts/run <arguments>" as written, on this build; it passes when the
# command ends with status 0. The suite's check of the documents (tests/app/readme_commands.py) finds a command
# played when an entry's command line ends in scripts/run and its arguments.
function(tandivo_run_test name)
  cmake_parse_arguments(PARSE_ARGV 1 run "" "TIMEOUT" "ARGUMENTS")
  add_test(NAME ${name} COMMAND ${TANDIVO_RUN_SCRIPT} ${run_ARGUMENTS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${run_TIMEOUT} ENVIRONMENT "${TANDIVO_RUN_ENVIRONMENT}")
endfunction()
