// The page's Response: the buffered output and everything the host sends with it (status, content
// type and charset, added headers, cookies), with Write, BinaryWrite, Redirect, Clear, Flush and End.
// The host sends the whole response when the page ends: Flush marks the headers as sent (they cannot
// change afterwards, and Clear keeps what was flushed) but puts no bytes on the wire early.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/asp/automation_object.h"
#include "platform/asp/page_object_slots.h"
#include "platform/asp/page_objects.h"

namespace zemra::asp {

class ResponseCookies;

// What the host sends when the page has ended.
struct ResponseOutput {
  int status = 200;
  std::string reason = "OK";
  std::string contentType = "text/html";
  std::string charset;  // "" = none named
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::string> setCookies;  // Set-Cookie values
  std::string body;
};

class ScriptResponse final : public ResponseSlots<AutomationObject<IResponse>> {
 public:
  // `onEnd` runs once when the page calls End or Redirect: the host stops the script there.
  explicit ScriptResponse(std::function<void()> onEnd);
  ~ScriptResponse() override;
  // The text blocks of the page that WriteBlock(n) writes.
  void SetBlocks(const std::vector<std::string>* blocks) { m_blocks = blocks; }
  // Adds a Set-Cookie value of the host's own (the session's), sent before the page's cookies.
  void AddHostCookie(const std::string& setCookie) { m_hostCookies.push_back(setCookie); }
  bool Ended() const { return m_ended; }
  // True once Flush ran (or the first output went out unbuffered): an error page cannot replace it.
  bool HeadersSent() const { return m_headersSent; }
  // Drops the unflushed output, for an error page.
  void DiscardUnflushed() { m_output.body.resize(m_flushed); }
  void AppendText(const std::string& text) { m_output.body += text; }
  // The response as it stands, the cookies included.
  ResponseOutput TakeOutput();

 protected:
  HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) override;

 private:
  HRESULT CheckHeadersOpen(CallFailure* failure) const;
  void Wrote();

  std::function<void()> m_onEnd;
  const std::vector<std::string>* m_blocks = nullptr;
  ResponseOutput m_output;
  ResponseCookies* m_cookies;
  std::vector<std::string> m_hostCookies;
  bool m_buffer = true;
  bool m_headersSent = false;
  bool m_ended = false;
  size_t m_flushed = 0;
};

}  // namespace zemra::asp
