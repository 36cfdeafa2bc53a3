/*
 * Prepares an output folder so that a render either replaces it completely or leaves it as it was.
 * The constructor resolves the target and refuses a root, a target that holds the current
 * directory or a protected path, and a non-empty folder without `replace`. It then creates missing
 * parents and a hidden staging folder beside the target. commit() renames the staging folder into
 * place after moving any old target aside; without commit, the destructor removes the staging
 * folder and the parents it created.
 */
#include "HostApp/OutputFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "HostApp/HostError.h"

namespace fs = std::filesystem;

namespace drelix::host {
namespace {

// weakly_canonical resolves links in the part of the path that exists. If that fails, the path is
// normalised only lexically.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p).lexically_normal() : r;
}

// True when `inner` is `outer` itself or lies anywhere below it.
bool isWithin(const fs::path& inner, const fs::path& outer) {
  // Compares whole path elements in order, so "/a/b" is within "/a", but "/a/bc" is not within
  // "/a/b". An empty last element of `outer`, left by a trailing separator, ends the comparison as
  // a match.
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty() && std::next(o) == outer.end()) break;  // trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// A fresh, empty, uniquely named folder in `parent`.
fs::path makeUniqueFolder(const fs::path& parent, const std::string& stem) {
  // mkdtemp replaces the six X's in place and creates the folder, failing instead of reusing an
  // existing name.
  std::string pattern = (parent / (stem + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw HostError("cannot create a folder in '" + parent.string() + "': " + std::strerror(errno));
  }
  return fs::path(pattern);
}

}  // namespace

OutputFolder::OutputFolder(const fs::path& target, bool replace,
                           const std::vector<fs::path>& protectedPaths) {
  if (target.empty()) throw HostError("the output folder name is empty");
  target_ = resolved(target);
  const std::string shown = "output folder '" + target.string() + "'";
  // A resolved target with no file name, or one equal to its root such as "/", is refused.
  if (target_.filename().empty() || target_ == target_.root_path()) {
    throw HostError(shown + " cannot be a root folder");
  }

  std::error_code ec;
  // Replacing or removing the target must not take the working directory or any input with it, so
  // each is resolved and checked against the resolved target.
  if (isWithin(resolved(fs::current_path(ec)), target_)) {
    throw HostError(shown + " holds the current directory; choose another output folder");
  }
  for (const fs::path& p : protectedPaths) {
    if (isWithin(resolved(p), target_)) {
      throw HostError(shown + " would overwrite the input '" + p.string() +
                      "'; choose another output folder");
    }
  }

  // symlink_status makes even a dangling link count as existing; the status() check then follows a
  // link, so a link to a folder passes as a folder.
  const fs::file_status status = fs::symlink_status(target_, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(fs::status(target_, ec)))
      throw HostError(shown + " exists and is not a folder");
    const bool empty = fs::is_empty(target_, ec);
    if (ec) throw HostError("cannot read " + shown + ": " + ec.message());
    if (!empty && !replace) {
      throw HostError(shown + " already exists and is not empty; use --force to replace it");
    }
  }

  const fs::path parent = target_.parent_path();
  // Records the missing ancestors from the nearest one upward, so the destructor later removes the
  // deepest first.
  for (fs::path p = parent; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
       p = p.parent_path()) {
    createdParents_.push_back(p);
    // Stops at the root, whose parent is itself.
    if (p == p.parent_path()) break;
  }
  fs::create_directories(parent, ec);
  if (ec) throw HostError("cannot create folder '" + parent.string() + "': " + ec.message());
  // Placed in the target's own parent so that commit's rename stays within one file system.
  staging_ = makeUniqueFolder(parent, "." + target_.filename().string() + ".drelix-partial-");
}

OutputFolder::~OutputFolder() {
  if (committed_ || staging_.empty()) return;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
  // fs::remove deletes a folder only while it is empty, so parents that now hold other files are
  // kept.
  for (const fs::path& p : createdParents_) fs::remove(p, ignored);  // only while empty
}

// Frame 7 gives "0007.png"; numbers of five or more digits are written unpadded, such as
// "12345.png".
std::string OutputFolder::frameFileName(int frameIndex) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d.png", frameIndex);
  return name;
}

void OutputFolder::commit() {
  if (committed_) return;
  std::error_code ec;
  fs::path old;
  if (fs::exists(fs::symlink_status(target_, ec))) {
    // Move the old folder aside first: rename() replaces only empty folders.
    // The unique name is reserved as an empty folder and freed again, so
    // that a symbolic link can take it as well as a folder.
    old =
        makeUniqueFolder(target_.parent_path(), "." + target_.filename().string() + ".drelix-old-");
    // Frees the reserved name again so the rename below can move a link there as well as a folder.
    fs::remove(old, ec);
    fs::rename(target_, old, ec);
    if (ec) {
      throw HostError("cannot move the old output folder '" + target_.string() +
                      "' aside: " + ec.message());
    }
  }
  fs::rename(staging_, target_, ec);
  if (ec) {
    const std::string why = ec.message();
    // Any error from putting the old folder back is ignored, and the message keeps the first
    // error.
    if (!old.empty()) fs::rename(old, target_, ec);  // put the old folder back
    throw HostError("cannot move the rendered frames into '" + target_.string() + "': " + why);
  }
  committed_ = true;
  // The new frames are already in place at this point, so a failure to delete the old folder is
  // ignored.
  if (!old.empty()) fs::remove_all(old, ec);
}

}  // namespace drelix::host
