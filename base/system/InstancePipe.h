// Instance pipes: how a second start of a program reaches its running
// instance (platform/InstancePipe.h): the key scheme, the client's connect,
// the server thread that accepts connections, and exact reads awaited
// through a progress sink. What arrives on a pipe is untrusted.
#pragma once

#include <cstdint>

#include "base/threads/Thread.h"

// The system's own key; keys of the maker's related programs are
// "QVXLSI" + the program's name.
inline constexpr char16_t kSystemInstanceKey[] = u"QVXLSIRoduvido";
// "QVXLSI%s" with the program's name into an array of 260; false when it does not fit.
bool MakeInstancePipeKey(char16_t* out, const char16_t* programName);

// One end of a connection, with a handle that is signalled while data waits.
struct LPipeEndpoint {
  int connection = -1;
  PlatformHandle readable = nullptr;
  // The peer's process id as the kernel reports it (0 on the client side).
  uint32_t peerProcessId = 0;

  bool IsValid() const { return connection >= 0; }
  void Close();
};

// Connects to the instance listening under key; when its queue is full,
// waits up to 3000 ms for room. False (endpoint invalid) at once when no
// instance listens or the other end runs as another user.
bool ConnectInstancePipe(const char16_t* key, LPipeEndpoint* endpoint);
// Writes all bytes, waiting up to timeoutMs for room.
bool WritePipeExact(LPipeEndpoint* endpoint, const void* data, uint32_t size, uint32_t timeoutMs);

// Reads exactly size bytes, each wait for more going through the sink's
// WaitForHandle without time-out: 0 when all arrived, 2 on an error or when
// the peer closed first, otherwise the wait's result (1 cancelled).
int32_t ReadPipeExact(LProgressSink* sink, LPipeEndpoint* endpoint, void* buffer, uint32_t size);
// Reads the 32-bit process id a connecting program writes first and checks
// it: 0 with the id when it is the connecting process's own (as the kernel
// reports it), 2 for any other value, else ReadPipeExact's result.
int32_t ReadPeerProcessId(LProgressSink* sink, LPipeEndpoint* endpoint, uint32_t* processId);

// The server: a thread that listens under a key and hands each connection
// from a process of our user to HandleConnection.
class LInstancePipeServer : public LThread {
 public:
  // The key is kept up to 259 characters.
  explicit LInstancePipeServer(const char16_t* key);
  ~LInstancePipeServer() override;

  // Starts listening; false when another live instance holds the key or
  // the socket cannot be made. Called before the thread starts.
  bool CreateInstancePipe();
  // Until the thread is stopped: waits for a connection through the
  // thread's own sink, takes it, and hands it on; a refused peer is
  // dropped. On leaving, the listener is closed and its name removed.
  void Run() override;

  const char16_t* Key() const { return key; }

 protected:
  // Owns the endpoint from now on (runs on the server thread: hand longer
  // work to a thread of its own). A derived class must call StopAndWait in
  // its own destructor, before its part of the object is destroyed.
  virtual void HandleConnection(LPipeEndpoint* endpoint) = 0;

 private:
  void CloseListener();

  char16_t key[260] = {};
  int listener = -1;
  PlatformHandle listenerReadable = nullptr;
};
