// What the page's request offers the upload: its server variables, its byte count and its body in reads.
// The COM class adapts the page's Request object to this; tests and the benchmark supply their own.
#pragma once

#include <string>
#include <vector>

namespace zemra::upload {

class BodySource {
 public:
  virtual ~BodySource() = default;
  // Returns the server variable's value as narrow text; "" when the request has no such variable.
  virtual std::string ServerVariable(const std::string& name) = 0;
  // Fills *total with the number of body bytes the client sent; false when the call failed.
  virtual bool TotalBytes(long* total) = 0;
  // Reads up to `want` bytes and appends them to *chunk; false when the read fails or gives no data.
  virtual bool Read(long want, std::vector<unsigned char>* chunk) = 0;
};

}  // namespace zemra::upload
