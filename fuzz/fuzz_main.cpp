// One libFuzzer target; HORDE_FUZZ_FEED names the entry point it drives.
#include "fuzz/inputs/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return horde::fuzz::HORDE_FUZZ_FEED(data, size);
}
