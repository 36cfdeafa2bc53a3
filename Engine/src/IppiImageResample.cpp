// Placeholder until resampling and rotation land.
#include "IppiImage.h"

int TIppiImage::Resize(TIppiImage*, double, int, int) const { return -1; }
int TIppiImage::Rotate(TIppiImage*, double) const { return -1; }
int TIppiImage::RotateAround(TIppiImage*, double, double, double) const { return -1; }
