#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "HostApp/RgbaImage.h"

namespace drelix::host {

// The files of a PNG sequence named on the command line, in frame order.
//  - A printf-style pattern such as "frames/%04d.png" (one %d conversion,
//    optionally with a width and the 0 flag; %% for a literal percent sign):
//    every file of the pattern's folder whose name the pattern formats
//    exactly, in number order. The numbers must run without gaps; the lowest
//    one is frame 0.
//  - A folder: every *.png file in it (not in subfolders), in name order.
std::vector<std::filesystem::path> listImageSequence(const std::string& sequenceText);

// Reads every file of the sequence; all frames must have one size.
std::vector<RgbaImage> readImageSequence(const std::vector<std::filesystem::path>& files);

}  // namespace drelix::host
