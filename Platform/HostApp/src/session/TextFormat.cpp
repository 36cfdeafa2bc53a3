/*
 * Helpers for host-facing text: trim drops spaces and tabs from both ends of a view, and
 * numberText writes a float or double in its shortest round-trip form.
 */
#include "HostApp/TextFormat.h"

#include <charconv>

namespace drelix::host {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string numberText(double value) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminator, so result.ptr marks where the digits end.
  return std::string(text, result.ptr);
}

std::string numberText(float value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace drelix::host
