/*
 * Maps a blend form to one instruction set's kernel, falling back from an exact form to the form
 * it stands for where the set has none. It lists the three sets with the vector level each needs,
 * and SelectedBlendKernels returns the set of the entry BestAllowedEntry picks from that table.
 */
#include "BlendKernels.h"
#include "ImagingKit/SimdVariants.h"

namespace drelix {

BlendChannelsFn BlendKernelSet::For(BlendForm form) const {
  switch (form) {
    case BlendForm::ExactInteger:
      if (exactInteger != nullptr) return exactInteger;
      return doubleForm;
    case BlendForm::ExactSingleProducts:
      if (exactSingleProducts != nullptr) return exactSingleProducts;
      return singleProducts;
    case BlendForm::SingleProducts: return singleProducts;
    // Double, and any value outside the enum, end at doubleForm.
    case BlendForm::Double: break;
  }
  return doubleForm;
}

const std::array<BlendKernelVariant, 3> kBlendKernelVariants{{
    {imagingkit::SimdLevel::Plain, "scalar", &kScalarBlendKernels},
    {imagingkit::SimdLevel::Avx2, "avx2", &kAvx2BlendKernels},
    {imagingkit::SimdLevel::Avx512, "avx512", &kAvx512BlendKernels},
}};

const BlendKernelSet& SelectedBlendKernels() { return *imagingkit::BestAllowedEntry(kBlendKernelVariants).kernels; }

}  // namespace drelix
