# The fuzz targets, shared by the libFuzzer build (fuzz/CMakeLists.txt) and
# the corpus replay tests (tests/fuzz_replay/): each target has one source
# fuzz/<name>_fuzzer.cpp defining LLVMFuzzerTestOneInput, the libraries it
# drives, and its seed corpus in fuzz/corpus/<name>/.
set(DRELIX_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

set(DRELIX_FUZZ_png_decode_SOURCES png_decode_fuzzer.cpp)
set(DRELIX_FUZZ_png_decode_LIBRARIES TamsorDrelixLiteLibStatic)

set(DRELIX_FUZZ_jpeg_decode_SOURCES jpeg_decode_fuzzer.cpp)
set(DRELIX_FUZZ_jpeg_decode_LIBRARIES TamsorDrelixLiteLibStatic)

set(DRELIX_FUZZ_engine_calls_SOURCES
  engine_calls_fuzzer.cpp common/ScriptedFrameHost.cpp common/ExactHostFrame.cpp)
set(DRELIX_FUZZ_engine_calls_LIBRARIES TamsorDrelixLiteLibStatic)

set(DRELIX_FUZZ_image_ops_SOURCES image_ops_fuzzer.cpp)
set(DRELIX_FUZZ_image_ops_LIBRARIES TamsorDrelixLiteLibStatic)

set(DRELIX_FUZZ_plugin_entry_SOURCES
  plugin_entry_fuzzer.cpp common/ScriptedEffectHost.cpp common/ExactHostFrame.cpp)
set(DRELIX_FUZZ_plugin_entry_LIBRARIES TamsorDrelixLiteStatic TamsorDrelixLiteLibStatic)

set(DRELIX_FUZZ_hostapp_png_SOURCES hostapp_png_fuzzer.cpp common/PngChunks.cpp)
set(DRELIX_FUZZ_hostapp_png_LIBRARIES HostAppCore)

# The targets whose code under test this tree builds.
function(drelix_fuzz_targets out_names)
  set(names png_decode jpeg_decode engine_calls image_ops)
  if(TARGET TamsorDrelixLiteStatic)
    list(APPEND names plugin_entry)
  endif()
  if(TARGET HostAppCore)
    list(APPEND names hostapp_png)
  endif()
  set(${out_names} ${names} PARENT_SCOPE)
endfunction()

# An executable of one target's sources; further sources (a main) may follow.
function(drelix_add_fuzz_executable executable name)
  list(TRANSFORM DRELIX_FUZZ_${name}_SOURCES PREPEND ${DRELIX_FUZZ_DIR}/ OUTPUT_VARIABLE sources)
  add_executable(${executable} ${sources} ${ARGN})
  target_include_directories(${executable} PRIVATE ${DRELIX_FUZZ_DIR}/common)
  target_link_libraries(${executable} PRIVATE ${DRELIX_FUZZ_${name}_LIBRARIES})
endfunction()
