/*
 * Sends through a TLS connection and cuts what it receives into lines. Bytes left after a line
 * stay between start_ and end_ for the next call, so the lines of one reply must be read through
 * the same channel; connecting and closing discard them. The caller's progress sink is wrapped as
 * a cancel test for each blocking call.
 */
#include "base/net/TlsChannel.h"

#include <chrono>

#include "base/threads/ProgressSink.h"

namespace {

LTlsCancelTest CancelTestOf(LProgressSink* sink) {
  LTlsCancelTest test;
  // Without a sink the test keeps its default values. Otherwise it holds a bare pointer, so the
  // sink must outlive the call.
  if (sink) {
    test.cancelled = [](void* context) { return static_cast<LProgressSink*>(context)->IsCancelled(); };
    test.context = sink;
  }
  return test;
}

}  // namespace

int32_t LTlsChannel::ConnectToHost(LProgressSink* sink, const char* host, uint32_t timeoutMs) {
  start_ = end_ = 0;
  int32_t result = connection_.Connect(host, 443, timeoutMs, CancelTestOf(sink));
  // Connected without a socket would let a caller read nothing as success.
  if (result == 0 && !connection_.HasSocket()) return 2;
  return result;
}

int32_t LTlsChannel::Send(LProgressSink* sink, const void* bytes, size_t n, uint32_t timeoutMs) {
  return connection_.Send(bytes, n, timeoutMs, CancelTestOf(sink));
}

int32_t LTlsChannel::ReceiveLine(LProgressSink* sink, LStringA* line, uint32_t timeoutMs, size_t maxBytes) {
  int32_t result = ReceiveInto(sink, line, timeoutMs, maxBytes);
  // Done for each result, so text received before a failure is terminated too.
  line->Terminate();
  return result;
}

int32_t LTlsChannel::ReceiveInto(LProgressSink* sink, LStringA* line, uint32_t timeoutMs, size_t maxBytes) {
  using LClock = std::chrono::steady_clock;
  // One deadline covers the whole line, however many receives it takes.
  LClock::time_point deadline = LClock::now() + std::chrono::milliseconds(timeoutMs);
  LTlsCancelTest cancel = CancelTestOf(sink);
  size_t taken = 0;
  bool pendingCr = false;
  for (;;) {
    while (start_ < end_) {
      // The CR may have been the last byte of the previous receive, so the test for LF waits until
      // another byte is there. With "ab\r" and then "\ncd", the line is "ab" and "cd" stays
      // buffered.
      if (pendingCr) {
        pendingCr = false;
        if (buffer_[start_] == '\n') {
          ++start_;
          return 0;
        }
        // A CR without LF belongs to the text: "\r\r\n" yields a line of one CR.
        line->AppendChar('\r');
        ++taken;
      }
      // The run up to the next CR goes in at once.
      size_t run = start_;
      while (run < end_ && buffer_[run] != '\r') ++run;
      taken += run - start_;
      // Tested before appending, so a run that passes the limit is not stored.
      if (taken > maxBytes) return 2;
      line->AppendN(buffer_ + start_, run - start_);
      start_ = run;
      if (start_ < end_) {
        ++start_;
        pendingCr = true;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LClock::now()).count();
    if (left <= 0) return 2;
    size_t received = 0;
    int32_t result = connection_.Receive(buffer_, sizeof(buffer_), &received, static_cast<uint32_t>(left), cancel);
    if (result == 1) return 1;
    if (result != 0) {
      // A CR at the end of the data counts as something received, though it is not appended.
      if (pendingCr) ++taken;
      return result == 3 && taken > 0 ? 0 : 2;
    }
    start_ = 0;
    end_ = received;
  }
}

void LTlsChannel::Close() {
  connection_.Close();
  start_ = end_ = 0;
}
