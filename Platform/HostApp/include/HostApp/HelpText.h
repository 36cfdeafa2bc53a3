#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace drelix::host {

// CLI11's help layout with every description and the footer wrapped to
// `width` columns: option names on the left, text in a column beside them.
class WrappingFormatter : public CLI::Formatter {
 public:
  explicit WrappingFormatter(std::size_t width);
  std::string make_group(std::string group, bool is_positional,
                         std::vector<const CLI::Option*> opts) const override;
  std::string make_option(const CLI::Option* opt, bool is_positional) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_footer(const CLI::App* app) const override;

 private:
  std::size_t width_;
};

// Lines of at most `width` columns (a longer word stands alone) for text that
// starts at column `indent`: every line but the first starts with `indent`
// spaces.
std::string wrapText(const std::string& text, std::size_t width, std::size_t indent);

// Columns of the terminal on standard output, COLUMNS, or 80; kept to 50..120.
std::size_t helpWidth();

}  // namespace drelix::host
