/*
 * Sizes CLI11 help to the terminal. helpWidth chooses a width, and WrappingFormatter overrides
 * CLI11's formatter hooks so option descriptions, the app description and the footer are
 * word-wrapped to it by wrapText, with option names in a left column.
 */
#include "HostApp/HelpText.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace drelix::host {

// Greedy wrap on whitespace: a word that would pass width starts a new line indented by indent,
// and the first line assumes indent columns are already used. A word longer than a line is never
// split and overflows.
std::string wrapText(const std::string& text, std::size_t width, std::size_t indent) {
  std::istringstream words(text);
  std::string out;
  std::string word;
  std::size_t column = indent;
  bool first = true;
  while (words >> word) {
    if (!first && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  return out;
}

std::size_t helpWidth() {
  std::size_t columns = 80;
  winsize size{};
  // The terminal's own width comes first. COLUMNS serves when stdout is not a terminal or the
  // query fails, and 80 is used when neither gives a positive value.
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    columns = size.ws_col;
  } else if (const char* env = std::getenv("COLUMNS")) {
    const long value = std::strtol(env, nullptr, 10);
    if (value > 0) columns = static_cast<std::size_t>(value);
  }
  // A 200-column terminal still gets 120.
  return std::clamp<std::size_t>(columns, 50, 120);
}

WrappingFormatter::WrappingFormatter(std::size_t width) : width_(width) {
  // Width 60 gives a 20-column name column; from width 90 up it stays 30.
  column_width(std::min<std::size_t>(30, width / 3));
}

std::string WrappingFormatter::make_option(const CLI::Option* opt, bool is_positional) const {
  const std::size_t column = get_column_width();
  std::string name = "  " + make_option_name(opt, is_positional) + make_option_opts(opt);
  const std::string text = wrapText(make_option_desc(opt), width_, column);
  // A name that fills its column puts the description on the next line, indented to the column.
  if (name.size() >= column) return name + "\n" + std::string(column, ' ') + text + "\n";
  return name + std::string(column - name.size(), ' ') + text + "\n";
}

std::string WrappingFormatter::make_group(std::string group, bool is_positional,
                                          std::vector<const CLI::Option*> opts) const {
  std::string out = group + ":\n";
  for (const CLI::Option* opt : opts) out += make_option(opt, is_positional);
  return out;
}

std::string WrappingFormatter::make_description(const CLI::App* app) const {
  return wrapText(app->get_description(), width_, 0) + "\n\n";
}

std::string WrappingFormatter::make_usage(const CLI::App* app, std::string name) const {
  return CLI::Formatter::make_usage(app, std::move(name)) + "\n";
}

// Paragraphs are separated by blank lines; a paragraph ending in ':' is a
// heading, others are wrapped and indented under it.
std::string WrappingFormatter::make_footer(const CLI::App* app) const {
  std::istringstream lines(app->get_footer());
  std::string out;
  std::string paragraph;
  auto flush = [&] {
    if (paragraph.empty()) return;
    if (paragraph.back() == ':') {
      out += "\n" + paragraph + "\n";
    } else {
      out += "  " + wrapText(paragraph, width_, 2) + "\n";
    }
    paragraph.clear();
  };
  std::string line;
  while (std::getline(lines, line)) {
    // A line of only spaces ends a paragraph.
    if (line.find_first_not_of(' ') == std::string::npos) {
      flush();
      continue;
    }
    paragraph += (paragraph.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
  }
  flush();
  return out;
}

}  // namespace drelix::host
