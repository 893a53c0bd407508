// The delimiter from the Content-Type: the boundary parameter wherever it stands among the others.
#include "platform/mime/delimiter.h"

#include <optional>

#include "platform/mime/header_params.h"

namespace zemra::mime {

std::string BuildDelimiter(std::string_view contentType) {
  const std::optional<std::string> boundary = FindHeaderParam(contentType, "boundary");
  if (!boundary || boundary->empty()) return std::string();
  return "--" + *boundary;
}

}  // namespace zemra::mime
