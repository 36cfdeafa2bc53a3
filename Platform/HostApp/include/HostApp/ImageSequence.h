#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace drelix::host {

// The files of a PNG sequence named on the command line, in frame order, and
// the number of its first frame.
//  - A printf-style pattern such as "frames/%04d.png": every file of the
//    pattern's folder whose name the pattern formats exactly, in number
//    order. The numbers must run without gaps; frames keep their numbers.
//  - A folder: every *.png file in it (not in subfolders) in natural order
//    (9.png before 10.png). When the names end in numbers that run without
//    gaps in that order, frames keep those numbers; otherwise they are
//    numbered from 0.
struct ImageSequence {
  std::vector<std::filesystem::path> files;
  int firstNumber = 0;
  bool isFolder = false;

  int lastNumber() const { return firstNumber + static_cast<int>(files.size()) - 1; }
};

ImageSequence listImageSequence(const std::string& sequenceText);

// Natural order of names: runs of digits compare by their value.
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace drelix::host
