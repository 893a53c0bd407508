// memmem for the Windows C runtime, which lacks it: the upload scan's byte search calls it as the
// Linux C library provides it. The Windows build includes this header ahead of those sources.
#pragma once

#include <cstddef>

extern "C" void* memmem(const void* haystack, size_t haystackLength, const void* needle, size_t needleLength);
