// The receive loops against a peer on the other end of a socket pair, and
// OAuth percent-encoding against Python's urllib.parse.quote.
#include "base/net/SocketReceive.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "base/bytes/ByteBuffer.h"
#include "base/text/Escape.h"
#include "base/threads/SilentProgressSink.h"
#include "tests/support/ProgramOutput.h"

namespace {

// Changes only the cancel answer and inherits the waits, so a result of 1 from the receive loops
// can be put down to the cancel.
class LStopNowSink final : public LSilentProgressSink {
 public:
  bool IsCancelled() override { return true; }
};

// Owns both descriptors of a connected pair; -1 marks one that was not created or is already
// closed.
struct LSocketPair {
  int ours = -1, theirs = -1;
  LSocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) ours = fds[0], theirs = fds[1];
  }
  ~LSocketPair() {
    if (ours >= 0) close(ours);
    CloseTheirs();
  }
  void CloseTheirs() {
    if (theirs >= 0) close(theirs);
    // Without the reset the destructor would close the same number again after a Send that closed
    // it.
    theirs = -1;
  }
  // Writes n bytes from a thread (the pair's buffer is smaller), then closes
  // their end when asked.
  std::thread Send(size_t n, bool closeAfter) {
    // The thread uses this pair, so it must be joined before the pair goes out of scope.
    return std::thread([this, n, closeAfter] {
      std::vector<uint8_t> bytes(n);
      // The pattern lets a test check a late byte: byte 4999 is 154969 modulo 256, which is 89.
      for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 31);
      size_t sent = 0;
      while (sent < n) {
        // A stream socket may take just part of the bytes, so the loop goes on from what was
        // accepted.
        const ssize_t k = write(theirs, bytes.data() + sent, n - sent);
        if (k <= 0) break;
        sent += size_t(k);
      }
      if (closeAfter) CloseTheirs();
    });
  }
};

TEST(SocketReceive, RecvExact) {
  LSilentProgressSink sink;
  LByteBuffer buffer;
  {
    LSocketPair pair;
    EXPECT_EQ(RecvExact(sink, pair.ours, 0, buffer, 1000), 0);
    // Asking for nothing succeeds and leaves the buffer empty, yet with one byte allocated.
    EXPECT_EQ(buffer.used, 0u);
    EXPECT_EQ(buffer.allocated, 1u);
  }
  {
    LSocketPair pair;
    std::thread peer = pair.Send(5000, false);
    EXPECT_EQ(RecvExact(sink, pair.ours, 5000, buffer, 5000), 0);
    peer.join();
    EXPECT_EQ(buffer.used, 5000u);
    EXPECT_EQ(buffer.data[4999], uint8_t(4999 * 31));
  }
  {
    LSocketPair pair;
    std::thread peer = pair.Send(500, true);  // half of what is asked, then closed
    // A close before the full count is a failure, 2, whereas for RecvUntilClosed below the close
    // is the normal end, 0.
    EXPECT_EQ(RecvExact(sink, pair.ours, 1000, buffer, 5000), 2);
    peer.join();
  }
  {
    LSocketPair pair;
    EXPECT_EQ(RecvExact(sink, pair.ours, kMaxReceiveBytes + 1, buffer, 1000), 2) << "refused before allocating";
    LStopNowSink stop;
    EXPECT_EQ(RecvExact(stop, pair.ours, 10, buffer, 1000), 1);
  }
}

TEST(SocketReceive, RecvUntilClosed) {
  LSilentProgressSink sink;
  LByteBuffer buffer;
  {
    LSocketPair pair;
    std::thread peer = pair.Send(100000, true);
    EXPECT_EQ(RecvUntilClosed(sink, pair.ours, buffer, 5000), 0);
    peer.join();
    EXPECT_EQ(buffer.used, 100000u);
    EXPECT_EQ(buffer.data[99999], uint8_t(99999 * 31));
  }
  {
    LSocketPair pair;  // a silent peer that keeps the connection open
    // Silence for 250 ms is no end of data, so the result is 2 and not 0.
    EXPECT_EQ(RecvUntilClosed(sink, pair.ours, buffer, 250), 2);
    LStopNowSink stop;
    EXPECT_EQ(RecvUntilClosed(stop, pair.ours, buffer, 1000), 1);
    EXPECT_EQ(WaitSocketReadable(sink, -1, 1000), LWaitResult::kTimedOut);
  }
}

TEST(OAuthPercentEncode, AgreesWithUrllib) {
  // The samples cover UTF-8, where each byte is encoded by itself (☃ gives %E2%98%83), the
  // unreserved characters that stay as they are, and a text that already looks encoded: %41
  // becomes %2541.
  const std::vector<std::string> texts = {"a b!~", "Ünïcode ☃ & = + / ?", "-._~AZaz09", "%41*'()"};
  for (const std::string& text : texts) {
    LStringA encoded;
    OAuthPercentEncodeAppend(&encoded, text.c_str());
    const std::string ours(encoded.data ? encoded.data : "");
    const std::string python = ProgramOutput(
        {"/usr/bin/python3", "-c", "import sys, urllib.parse; sys.stdout.write(urllib.parse.quote(sys.argv[1], safe='-._~'))",
         text});
    EXPECT_EQ(ours, python) << text;
  }
  LStringA encoded;
  OAuthPercentEncodeAppend(&encoded, "a b!~");
  EXPECT_STREQ(encoded.data, "a%20b%21~");
}

}  // namespace
