// Named mutexes and instance pipes: what one process of the user offers the
// others.
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildMode.h"
#include "ProcessTestSink.h"
#include "Utf.h"
#include "base/system/InstancePipe.h"
#include "base/system/NamedMutex.h"
#include "base/system/ProcessPipes.h"
#include "platform/Pipe.h"
#include "platform/Process.h"
#include "platform/RuntimeFolder.h"

namespace {

std::u16string Unique(const char* what) { return U16(std::string(what) + "-" + std::to_string(getpid())); }

TEST(NamedMutex, AnotherProcessHoldsItUntilItDies) {
  std::u16string name = Unique("Global\\roduvido-base-mutex");
  LStrList arguments;
  arguments.Add(U16(TestProgramPath()).c_str());
  arguments.Add(u"--test-child");
  arguments.Add(u"hold-mutex");
  arguments.Add(name.c_str());
  LProcessPipes child;
  ASSERT_TRUE(StartProcessWithPipes(arguments, 0, 0, &child));
  char held[5] = {};
  uint64_t got = 0;
  ASSERT_TRUE(PlatformReadPipe(child.output, held, 5, &got));
  ASSERT_EQ(std::string(held, got), "held\n");

  LNamedMutex mutex(name.c_str());
  EXPECT_FALSE(mutex.Acquire(300));
  EXPECT_FALSE(mutex.IsHeld());
  ProcessTestSink cancelled;
  cancelled.Cancel();
  EXPECT_FALSE(mutex.AcquireCancellable(&cancelled));

  ASSERT_TRUE(PlatformTerminateProcess(child.process, 1));
  ASSERT_EQ(PlatformWaitForHandle(child.process, 20000), kPlatformWaitObject0);
  child.Close();
  EXPECT_TRUE(mutex.Acquire(20000));
  EXPECT_TRUE(mutex.abandoned);
  mutex.Release();
  EXPECT_FALSE(mutex.IsHeld());

  ProcessTestSink sink;
  EXPECT_TRUE(mutex.AcquireCancellable(&sink));
  EXPECT_FALSE(mutex.abandoned);  // the release above was clean
  mutex.Release();
  char path[4096];
  if (PlatformRuntimeObjectPath(name.c_str(), ".lock", path, sizeof path)) unlink(path);
}

TEST(InstancePipe, KeysFollowTheScheme) {
  char16_t key[260];
  ASSERT_TRUE(MakeInstancePipeKey(key, u"Roduvido"));
  EXPECT_EQ(std::u16string(key), kSystemInstanceKey);
  std::u16string tooLong(256, u'n');
  EXPECT_FALSE(MakeInstancePipeKey(key, tooLong.c_str()));

  LPipeEndpoint endpoint;
  EXPECT_FALSE(ConnectInstancePipe(Unique("QVXLSInobody").c_str(), &endpoint));
  EXPECT_FALSE(endpoint.IsValid());
}

// Records what each connection's first four bytes were.
class RecordingServer : public LInstancePipeServer {
 public:
  using LInstancePipeServer::LInstancePipeServer;
  ~RecordingServer() override { StopAndWait(); }

  std::mutex lock;
  std::vector<std::pair<int32_t, uint32_t>> seen;  // {result, process id}

 protected:
  void HandleConnection(LPipeEndpoint* endpoint) override {
    uint32_t pid = 0;
    int32_t result = ReadPeerProcessId(this, endpoint, &pid);
    endpoint->Close();
    std::lock_guard<std::mutex> hold(lock);
    seen.emplace_back(result, pid);
  }
};

TEST(InstancePipe, ServerChecksTheProcessIdItIsSent) {
  std::u16string key = Unique("QVXLSIserver");
  RecordingServer server(key.c_str());
  ASSERT_TRUE(server.CreateInstancePipe());
  ASSERT_TRUE(server.Start(0));

  const uint32_t own = static_cast<uint32_t>(getpid());
  for (uint32_t sent : {own, own + 1, 0u}) {
    LPipeEndpoint client;
    ASSERT_TRUE(ConnectInstancePipe(key.c_str(), &client));
    ASSERT_TRUE(WritePipeExact(&client, &sent, sizeof sent, 3000));
    client.Close();
  }
  LPipeEndpoint early;  // closes before sending all four bytes
  ASSERT_TRUE(ConnectInstancePipe(key.c_str(), &early));
  ASSERT_TRUE(WritePipeExact(&early, "ab", 2, 3000));
  early.Close();

  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard<std::mutex> hold(server.lock);
      if (server.seen.size() == 4) break;
    }
    usleep(10000);
  }
  server.StopAndWait();
  ASSERT_EQ(server.seen.size(), 4u);
  EXPECT_EQ(server.seen[0], std::make_pair(0, own));
  EXPECT_EQ(server.seen[1].first, 2);  // not the connecting process's id
  EXPECT_EQ(server.seen[2].first, 2);
  EXPECT_EQ(server.seen[3].first, 2);  // cut short
  // The stopped server's name is gone.
  LPipeEndpoint late;
  EXPECT_FALSE(ConnectInstancePipe(key.c_str(), &late));
}

TEST(InstancePipe, ReadPipeExactEndsOnCancel) {
  std::u16string key = Unique("QVXLSIcancel");
  RecordingServer server(key.c_str());  // listens only; its thread is never started
  ASSERT_TRUE(server.CreateInstancePipe());
  LPipeEndpoint client;
  ASSERT_TRUE(ConnectInstancePipe(key.c_str(), &client));
  ProcessTestSink sink;
  sink.Cancel();
  char buffer[4];
  EXPECT_EQ(ReadPipeExact(&sink, &client, buffer, 4), 1);
  client.Close();
}

}  // namespace
