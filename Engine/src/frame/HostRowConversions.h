// The variants of each row conversion between host pixels and Rgb8, one
// table per conversion, ordered from the plain loop up. Every variant writes
// the plain loop's bytes and nothing past the row's pixels.
#pragma once

#include <array>

#include "HostFrameConversion.h"
#include "ImagingKit/SimdLevel.h"

namespace drelix {

struct RowConversionVariant {
  imagingkit::SimdLevel level;
  const char* name;
  RowConversion function;
};

void ArgbRowToRgbPlain(const std::uint8_t* in, std::uint8_t* out, int pixels);
void RgbRowToArgbPlain(const std::uint8_t* in, std::uint8_t* out, int pixels);

void ArgbRowToRgbSsse3(const std::uint8_t* in, std::uint8_t* out, int pixels);
// With streaming stores, for rows not read again soon; FinishHostWrites
// before they are read.
void ArgbRowToRgbStreamingSsse3(const std::uint8_t* in, std::uint8_t* out, int pixels);
void RgbRowToArgbStreamingSsse3(const std::uint8_t* in, std::uint8_t* out, int pixels);

// Host pixels into an image row that is used right away.
extern const std::array<RowConversionVariant, 2> kArgbRowToRgbVariants;
// Host pixels into an image row that is not read again soon.
extern const std::array<RowConversionVariant, 2> kArgbRowToRgbStreamingVariants;
// An image row into the host's frame, which the engine never reads back.
extern const std::array<RowConversionVariant, 2> kRgbRowToArgbVariants;

}  // namespace drelix
