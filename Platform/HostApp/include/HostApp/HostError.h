#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace drelix::host {

// Every refusal of the host application travels as this exception: its
// message is meant for the person at the command line, as it stands.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Memory running out, reported in the words of code that does not throw
// std::bad_alloc (libpng, the system's calls), naming the file it was
// reading. Unlike a damaged file's refusal it need not happen again, so what
// keeps failures treats it as std::bad_alloc.
class OutOfMemoryError : public HostError {
 public:
  using HostError::HostError;
};

// The message of a failure kept to be reported later (a failure met inside a
// callback of the plug-in, or on a worker thread, is kept as it was thrown,
// since composing a message there could need the memory that ran out).
// Memory running out reads "out of memory " followed by `where`.
inline std::string failureText(const std::exception_ptr& failure, const std::string& where) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory " + where;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown failure " + where;
  }
}

}  // namespace drelix::host
