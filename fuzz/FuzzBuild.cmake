# Initial cache of the fuzz build (cmake -C fuzz/FuzzBuild.cmake): clang,
# every library instrumented for coverage and built with AddressSanitizer and
# UBSan; the fuzz targets add libFuzzer's driver when they link.
set(CMAKE_C_COMPILER clang CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(CMAKE_C_FLAGS "-fsanitize=fuzzer-no-link" CACHE STRING "")
set(CMAKE_CXX_FLAGS "-fsanitize=fuzzer-no-link" CACHE STRING "")
set(DRELIX_SANITIZE ON CACHE BOOL "")
set(DRELIX_FUZZ ON CACHE BOOL "")
set(DRELIX_TESTS OFF CACHE BOOL "")
