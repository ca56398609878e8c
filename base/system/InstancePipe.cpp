/*
 * Carries connections between a running instance and later starts of the program. A client
 * connects by key and gets an endpoint; the server thread accepts connections in Run and passes
 * each endpoint to HandleConnection. Both sides then use the exact read and write functions, where
 * a read tries the pipe first and waits through the sink only when nothing is there.
 * CreateInstancePipe has to succeed before the thread starts, since Run ends at once without a
 * listener.
 */
#include "base/system/InstancePipe.h"

#include <cstring>

#include "base/text/Format.h"
#include "platform/InstancePipe.h"
#include "platform/ReadableHandle.h"

namespace {

constexpr uint32_t kBusyWaitMs = 3000;
// Above the kernel's largest process id (PID_MAX_LIMIT).
constexpr uint32_t kProcessIdLimit = 4194304;

// Takes over the connection: when no readable handle can be made, Close also closes the
// connection, so the caller has nothing left to release.
bool MakeEndpoint(int connection, uint32_t peer, LPipeEndpoint* endpoint) {
  endpoint->connection = connection;
  endpoint->peerProcessId = peer;
  endpoint->readable = PlatformCreateReadableHandle(connection);
  if (endpoint->readable) return true;
  endpoint->Close();
  return false;
}

}  // namespace

bool MakeInstancePipeKey(char16_t* out, const char16_t* programName) {
  LFixedStringW target(out, kMaxPath);
  FormatString(&target, u"QVXLSI%s", FormatArgs(programName ? programName : u"").data());
  // The prefix has 6 characters, so a name of 4 must give a length of 10; anything shorter was
  // cut.
  target.Terminate();
  // A key that was cut would name another program's pipe.
  return 6 + StrLenW(programName ? programName : u"") == target.length;
}

void LPipeEndpoint::Close() {
  PlatformCloseHandle(readable);
  readable = nullptr;
  PlatformCloseInstancePipe(connection);
  // Back to the invalid state, so IsValid is false and later reads and writes are refused.
  connection = -1;
  peerProcessId = 0;
}

bool ConnectInstancePipe(const char16_t* key, LPipeEndpoint* endpoint) {
  *endpoint = LPipeEndpoint();
  int connection = PlatformConnectInstancePipe(key, kBusyWaitMs);
  return connection >= 0 && MakeEndpoint(connection, 0, endpoint);
}

bool WritePipeExact(LPipeEndpoint* endpoint, const void* data, uint32_t size, uint32_t timeoutMs) {
  return endpoint->IsValid() && PlatformWriteInstancePipe(endpoint->connection, data, size, timeoutMs);
}

int32_t ReadPipeExact(LProgressSink* sink, LPipeEndpoint* endpoint, void* buffer, uint32_t size) {
  if (!endpoint->IsValid()) return WaitResultCode(LWaitResult::kTimedOut);
  auto* p = static_cast<char*>(buffer);
  uint32_t got = 0;
  while (got < size) {
    // Asks only for what is still missing, so bytes of a following message stay in the pipe.
    int64_t n = PlatformReadInstancePipe(endpoint->connection, p + got, size - got);
    if (n > 0) {
      got += static_cast<uint32_t>(n);
      continue;
    }
    if (n != kInstancePipeNoneWaiting) return WaitResultCode(LWaitResult::kTimedOut);  // closed early, or an error
    LWaitResult waited = sink->WaitForHandleNoTimeout(endpoint->readable);
    // Cancelled or otherwise ended waits pass their own code on; the bytes read so far stay in the
    // buffer, incomplete.
    if (waited != LWaitResult::kSignalled) return WaitResultCode(waited);
  }
  return WaitResultCode(LWaitResult::kSignalled);
}

int32_t ReadPeerProcessId(LProgressSink* sink, LPipeEndpoint* endpoint, uint32_t* processId) {
  uint32_t id = 0;
  int32_t result = ReadPipeExact(sink, endpoint, &id, sizeof id);
  if (result != 0) return result;
  // The id sent must match the one the kernel gave at accept. A client's endpoint holds 0 there,
  // so this check can succeed only on the server side. *processId is written only on success.
  if (id == 0 || id >= kProcessIdLimit || id != endpoint->peerProcessId) return WaitResultCode(LWaitResult::kTimedOut);
  *processId = id;
  return 0;
}

LInstancePipeServer::LInstancePipeServer(const char16_t* pipeKey) {
  CopyMaxPathW(key, pipeKey ? pipeKey : u"");
  SetName("InstancePipeServer");
}

LInstancePipeServer::~LInstancePipeServer() {
  // The thread must be finished first, because Run uses the listener and closes it too.
  StopAndWait();
  CloseListener();
}

bool LInstancePipeServer::CreateInstancePipe() {
  // A repeated call keeps the listener that is already open.
  if (listener >= 0) return true;
  listener = PlatformListenInstancePipe(key);
  if (listener < 0) return false;
  listenerReadable = PlatformCreateReadableHandle(listener);
  if (!listenerReadable) {
    CloseListener();
    return false;
  }
  return true;
}

void LInstancePipeServer::CloseListener() {
  PlatformCloseHandle(listenerReadable);
  listenerReadable = nullptr;
  PlatformCloseInstancePipeListener(listener, key);
  listener = -1;
}

void LInstancePipeServer::Run() {
  while (listener >= 0) {
    if (WaitForHandleNoTimeout(listenerReadable) != LWaitResult::kSignalled) break;
    uint32_t peer = 0;
    int connection = PlatformAcceptInstancePipe(listener, &peer);
    if (connection == kInstancePipeFailed) break;
    // One lost or refused connection must not end the server; only kInstancePipeFailed does.
    if (connection < 0) continue;  // none after all, or a stranger (already closed)
    LPipeEndpoint endpoint;
    if (MakeEndpoint(connection, peer, &endpoint)) HandleConnection(&endpoint);
  }
  // Closed as the loop ends rather than in the destructor, so the key is given up even while the
  // object lives on.
  CloseListener();
}
