/*
 * Hands each input libFuzzer makes to the zip directory check.
 */
#include "FuzzMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return strivela::fuzz::runInput(strivela::fuzz::readZipDirectory, data, size);
}
