// Placeholder until the bitmap exchange lands.
#include "IppiImage.h"

void TIppiImage::LoadFromBitmap(const bitmapkit::Bitmap&) {}
void TIppiImage::SaveToBitmap(bitmapkit::Bitmap&) const {}
