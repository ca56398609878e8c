#include "platform/InstancePipe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Utf.h"
#include "platform/ReadableHandle.h"
#include "platform/RuntimeFolder.h"

namespace {

std::u16string UniqueKey(const char* what) {
  return U16("QVXLSItest-" + std::string(what) + "-" + std::to_string(getpid()));
}

int AcceptWithin(int listener, uint32_t* peer) {
  PlatformHandle readable = PlatformCreateReadableHandle(listener);
  EXPECT_EQ(PlatformWaitForHandle(readable, 20000), kPlatformWaitObject0);
  PlatformCloseHandle(readable);
  return PlatformAcceptInstancePipe(listener, peer);
}

TEST(InstancePipe, ConnectingWithoutAnInstanceFailsAtOnce) {
  std::u16string key = UniqueKey("none");
  EXPECT_LT(PlatformConnectInstancePipe(key.c_str(), 3000), 0);

  // A socket file left by a dead instance: refused at once too, and a new
  // instance replaces it.
  int listener = PlatformListenInstancePipe(key.c_str());
  ASSERT_GE(listener, 0);
  close(listener);  // dies without removing its socket file
  EXPECT_LT(PlatformConnectInstancePipe(key.c_str(), 3000), 0);
  listener = PlatformListenInstancePipe(key.c_str());
  ASSERT_GE(listener, 0);
  // A second live instance under the same key is refused.
  EXPECT_LT(PlatformListenInstancePipe(key.c_str()), 0);
  PlatformCloseInstancePipeListener(listener, key.c_str());
  EXPECT_LT(PlatformConnectInstancePipe(key.c_str(), 3000), 0);
}

TEST(InstancePipe, CarriesBytesBetweenProcessesOfOneUser) {
  std::u16string key = UniqueKey("talk");
  int listener = PlatformListenInstancePipe(key.c_str());
  ASSERT_GE(listener, 0);
  uint32_t peer = 0;
  EXPECT_EQ(PlatformAcceptInstancePipe(listener, &peer), kInstancePipeNoneWaiting);

  int client = PlatformConnectInstancePipe(key.c_str(), 3000);
  ASSERT_GE(client, 0);
  int server = AcceptWithin(listener, &peer);
  ASSERT_GE(server, 0);
  EXPECT_EQ(peer, static_cast<uint32_t>(getpid()));  // from the kernel

  char buffer[16];
  EXPECT_EQ(PlatformReadInstancePipe(server, buffer, sizeof buffer), kInstancePipeNoneWaiting);
  uint32_t pid = 4242;
  ASSERT_TRUE(PlatformWriteInstancePipe(client, &pid, sizeof pid, 3000));
  PlatformHandle readable = PlatformCreateReadableHandle(server);
  ASSERT_EQ(PlatformWaitForHandle(readable, 20000), kPlatformWaitObject0);
  EXPECT_EQ(PlatformReadInstancePipe(server, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::memcmp(buffer, &pid, 4), 0);
  PlatformCloseInstancePipe(client);
  ASSERT_EQ(PlatformWaitForHandle(readable, 20000), kPlatformWaitObject0);
  EXPECT_EQ(PlatformReadInstancePipe(server, buffer, sizeof buffer), 0);  // peer closed
  // Writing to a closed peer fails instead of raising SIGPIPE.
  EXPECT_FALSE(PlatformWriteInstancePipe(server, "x", 1, 100));
  PlatformCloseHandle(readable);
  PlatformCloseInstancePipe(server);
  PlatformCloseInstancePipeListener(listener, key.c_str());
}

TEST(InstancePipe, APeerOfAnotherUserIsRefused) {
  std::u16string key = UniqueKey("user");
  int listener = PlatformListenInstancePipe(key.c_str());
  ASSERT_GE(listener, 0);
  int client = PlatformConnectInstancePipe(key.c_str(), 3000);
  ASSERT_GE(client, 0);
  // From here on our own user id counts as a stranger's, on both sides.
  PlatformSetInstancePipeUserForTesting(static_cast<int64_t>(geteuid()) + 1);
  uint32_t peer = 0;
  EXPECT_EQ(AcceptWithin(listener, &peer), kInstancePipeRefused);
  char c;
  // The refused connection was closed at once.
  for (int i = 0; i < 2000 && PlatformReadInstancePipe(client, &c, 1) == kInstancePipeNoneWaiting; ++i) usleep(1000);
  EXPECT_EQ(PlatformReadInstancePipe(client, &c, 1), 0);
  EXPECT_LT(PlatformConnectInstancePipe(key.c_str(), 3000), 0);  // the client checks the server too
  PlatformSetInstancePipeUserForTesting(-1);
  PlatformCloseInstancePipe(client);
  PlatformCloseInstancePipeListener(listener, key.c_str());
}

}  // namespace
