/*
 * Parses the --fps text into a rate in lowest terms, accepting a whole number, a decimal of up to
 * six places or a fraction, and prints a rate back as text. Any malformed or out-of-range text
 * throws HostError, so a returned rate has a numerator above 0 and at most 1000 times its
 * denominator.
 */
#include "HostApp/FrameRate.h"

#include <charconv>
#include <numeric>

#include "HostApp/HostError.h"
#include "HostApp/TextFormat.h"

namespace drelix::host {
namespace {

[[noreturn]] void refuse(const std::string& text, const std::string& why) {
  throw HostError("--fps: cannot use '" + text + "': " + why);
}

// Digits only, as a value below 10^12.
long long digitsValue(std::string_view digits, const std::string& whole) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Refuses empty text, trailing characters, a sign and anything from 10^12 up; that cap keeps
  // 1000 * denominator below 10^15 when parseFrameRate checks it.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      digits.front() == '-' || digits.front() == '+' || value >= 1000000000000LL) {
    refuse(whole, "give a frame rate such as 30, 29.97 or 30000/1001");
  }
  return value;
}

}  // namespace

std::string FrameRate::text() const {
  return denominator == 1 ? std::to_string(numerator)
                          : std::to_string(numerator) + "/" + std::to_string(denominator);
}

FrameRate parseFrameRate(const std::string& text) {
  const std::string_view t = trim(text);
  FrameRate rate;
  const std::size_t slash = t.find('/');
  const std::size_t dot = t.find('.');
  // A slash takes precedence over a dot, so '29.97/1' reaches digitsValue as '29.97' and is
  // refused.
  if (slash != std::string_view::npos) {
    rate.numerator = digitsValue(t.substr(0, slash), text);
    rate.denominator = digitsValue(t.substr(slash + 1), text);
  } else if (dot != std::string_view::npos) {
    const std::string_view fraction = t.substr(dot + 1);
    if (fraction.size() > 6) refuse(text, "at most 6 decimals");
    long long scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    // '.5' reads as 0.5, and '30.' reads as 30 with scale 1.
    const long long whole = dot == 0 ? 0 : digitsValue(t.substr(0, dot), text);
    const long long part = fraction.empty() ? 0 : digitsValue(fraction, text);
    if (whole > 1000) refuse(text, "the frame rate must be above 0 and at most 1000");
    // '29.97' gives scale 100, part 97 and so 2997/100.
    rate.numerator = whole * scale + part;
    rate.denominator = scale;
  } else {
    rate.numerator = digitsValue(t, text);
  }
  if (rate.denominator == 0) refuse(text, "the denominator is 0");
  if (rate.numerator == 0 || rate.numerator > 1000 * rate.denominator)
    refuse(text, "the frame rate must be above 0 and at most 1000");
  // 60/2 becomes 30/1, while 30000/1001 stays as it is.
  const long long divisor = std::gcd(rate.numerator, rate.denominator);
  rate.numerator /= divisor;
  rate.denominator /= divisor;
  return rate;
}

}  // namespace drelix::host
