#include <csetjmp>

#include "MemoryImageSources.h"

// The message is neither formatted nor printed: the code at the jump target
// finds libjpeg's message code and parameters in the manager.
void jpeg_mem_error_exit(j_common_ptr object) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(object->err);
  std::longjmp(manager->jumpBuffer, 1);
}
