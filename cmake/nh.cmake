# Shared build settings for every target of the project.

add_library(nh_options INTERFACE)
target_include_directories(nh_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(nh_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(NH_WERROR)
  target_compile_options(nh_options INTERFACE -Werror)
endif()
if(NH_SANITIZE)
  target_compile_options(nh_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(nh_options INTERFACE -fsanitize=address,undefined)
endif()
if(NH_FUZZ)
  target_compile_options(nh_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(nh_options INTERFACE -fsanitize=address,undefined)
endif()

# nh_module(NAME SOURCES ... DEPS ...): a static library target `NAME`.
function(nh_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_link_libraries(${name} PUBLIC nh_options ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

# nh_add_test(NAME SOURCES ... LIBS ...): a GoogleTest executable registered with CTest.
function(nh_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE nh_options ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;NH_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()
