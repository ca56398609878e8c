// The HTTPS channel of the online lookups: a verified TLS connection to
// port 443 of a host, sending requests and receiving CR LF lines, every
// wait bounded and cancelled through the caller's progress sink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text/Strings.h"
#include "platform/net/TlsConnection.h"

class LProgressSink;

class LTlsChannel {
 public:
  // A line longer than this fails; a reply body is read as one line.
  static constexpr size_t kMaxLineBytes = 4u << 20;

  // Connects to port 443 and runs the verified handshake: 0 connected, 1
  // cancelled, 2 failed. A result of 0 always leaves an open socket.
  int32_t ConnectToHost(LProgressSink* sink, const char* host, uint32_t timeoutMs);
  // 0, 1 or 2.
  int32_t Send(LProgressSink* sink, const void* bytes, size_t n, uint32_t timeoutMs);
  // Appends received characters up to a CR LF (not stored): 0 for a line,
  // or the end of data after some characters; 1 cancelled; 2 when nothing
  // arrived before the end or the time-out, or the line passed maxBytes.
  int32_t ReceiveLine(LProgressSink* sink, LStringA* line, uint32_t timeoutMs, size_t maxBytes = kMaxLineBytes);
  void Close();
  bool HasSocket() const { return connection_.HasSocket(); }

 private:
  // ReceiveLine's work; the line is left unterminated.
  int32_t ReceiveInto(LProgressSink* sink, LStringA* line, uint32_t timeoutMs, size_t maxBytes);

  LTlsConnection connection_;
  char buffer_[16384];
  size_t start_ = 0;  // received bytes not yet handed out: buffer_[start_, end_)
  size_t end_ = 0;
};
