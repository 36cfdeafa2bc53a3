// Records the addresses that operator delete releases while recording is on.
// Linking ReleaseRecorder.cpp replaces the global allocation functions of the
// whole program, so it lives in a test program of its own.
#pragma once

#include <cstddef>

namespace release_recorder {

void Start();
void Stop();
std::size_t Count();
const void* At(std::size_t index);

}  // namespace release_recorder
