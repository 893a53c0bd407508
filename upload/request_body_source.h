// The page's Request object seen as a BodySource: server variables through the dictionary, the byte
// count, and the body through BinaryRead with each chunk's array released before the next read.
#pragma once

#include "platform/asp/page_objects.h"
#include "upload/body_source.h"

namespace zemra::upload {

class RequestBodySource final : public BodySource {
 public:
  explicit RequestBodySource(IRequest* request) : m_request(request) {}
  std::string ServerVariable(const std::string& name) override;
  bool TotalBytes(long* total) override;
  bool Read(long want, std::vector<unsigned char>* chunk) override;

 private:
  IRequest* m_request;  // borrowed: the page context holds it
};

}  // namespace zemra::upload
