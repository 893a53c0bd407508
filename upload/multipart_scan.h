// The multipart scan: splits a body buffer at its delimiter and appends one UploadItem per part.
// File contents stay in the buffer (items keep offsets); only header texts and plain values are copied.
#pragma once

#include <cstddef>
#include <string>

#include "upload/upload_item.h"

namespace zemra::upload {

enum class ScanResult { kComplete, kOutOfMemory };

// Appends the parts of body[0, length) to *items in body order; a part whose header block is longer
// than `maxHeaderBytes` is passed over, as one without a blank line is. On kOutOfMemory the items
// appended before the failure stay and the unfinished one is dropped.
ScanResult ScanMultipart(const unsigned char* body, size_t length, const std::string& delimiter,
                         size_t maxHeaderBytes, ItemTable* items);

// Returns the longest header block of a part that the component's scan takes:
// ZEMRA_UPLOAD_MAX_PART_HEADER (frame/settings.h).
size_t MaxPartHeaderBytes();

}  // namespace zemra::upload
