// The delimiter from the Content-Type: the boundary parameter wherever it stands among the others.
#include "upload/delimiter.h"

#include <optional>

#include "upload/header_params.h"

namespace zemra::upload {

std::string BuildDelimiter(std::string_view contentType) {
  const std::optional<std::string> boundary = FindHeaderParam(contentType, "boundary");
  if (!boundary || boundary->empty()) return std::string();
  return "--" + *boundary;
}

}  // namespace zemra::upload
