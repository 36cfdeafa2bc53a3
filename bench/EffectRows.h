// The effect's rows of the benchmark table.
#pragma once

namespace drelix::bench {

// Registers memcpy floor, feedback, trail, first-render and blend rows.
void RegisterEffectRows();

// Resident memory of steady in-order playback and the peak during jumps, in
// MB, measured once; printed beside the timing table.
struct MemoryRows {
  double steadyPlaybackMb = 0;
  double peakDuringJumpsMb = 0;
};
MemoryRows MeasureMemory();

// Registers the image operations' rows and, when built with OpenCV, their peers.
void RegisterPeripheryRows();

}  // namespace drelix::bench
