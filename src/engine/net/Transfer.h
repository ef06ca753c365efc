#pragma once
// Internal to the web request: one transfer's body on its way to the request (into memory or a
// download file, under the cap, through the digests) and how the transfer ends. The worker feeds
// it the bytes of a local file; a network backend what arrives.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/net/WebRequestState.h"

namespace engine {

class WebWorker;
struct BodyBlocks;

struct Transfer {
  Transfer(std::shared_ptr<WebRequestState> s, WebWorker* w);
  virtual ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Opens the download file (appended to when resuming) and the digests. False when the file
  // cannot be opened: then the request is completed with DataProcessingError.
  bool Begin();
  // Takes body bytes as they arrive; false stops the transfer (aborted, over the cap, or not
  // written: then fileError says why).
  bool Accept(const char* p, size_t len);
  // Ends the transfer: `transport` and `message` say how the bytes came (Success: all of them);
  // a file that was not written, then an HTTP error status, take precedence over that. The
  // request completes once the body's last writes and digests are done, which may be on another
  // thread after this returns: the transfer may go at once.
  void Conclude(long code, WebRequestResult transport, std::string message);
  // Ends a transfer that broke off before it was under way, or was aborted or cut short.
  void Fail(WebRequestResult r, std::string error);
  void Aborted(const char* why);
  // Empties the download file of a resumed attempt: the body starts over.
  bool StartOver();

  std::shared_ptr<WebRequestState> state;
  WebWorker* worker;
  std::string statusLine;
  HeaderList responseHeaders;
  bool lengthChecked = false;  // cleared for each new response (redirects, interim answers)
  uint64_t kept = 0;           // bytes of an earlier attempt in the file

 protected:
  // The final response's status (0 for a file) and announced body length (-1 when unknown),
  // asked when its first body bytes come.
  virtual void ResponseInfo(long& code, int64_t& length) const = 0;

 private:
  void Settle(long code, WebRequestResult transport, std::string message);
  std::unique_ptr<BodyBlocks> MakeBody() const;
  bool HasFile() const;
  bool OpenFile();
  bool CloseFile();
  void DiscardFile();
  void EndFile(WebRequestResult r);
  bool CheckResponse();
  bool OverCap();

  std::string buffer;
  std::string fileError;
  bool toBuffer = false;  // an HTTP error body goes to memory, never into a resumed file
  bool aborted = false;   // the request was aborted while its body was arriving
  // The digests and the download file, when asked for.
  std::unique_ptr<BodyBlocks> body;
};

}  // namespace engine
