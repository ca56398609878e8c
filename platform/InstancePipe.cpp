#include "platform/InstancePipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/Clock.h"
#include "platform/NativePath.h"
#include "platform/RuntimeFolder.h"

namespace {

std::atomic<int64_t> g_userForTesting{-1};

uid_t ExpectedUser() {
  int64_t forced = g_userForTesting.load();
  return forced >= 0 ? static_cast<uid_t>(forced) : geteuid();
}

bool SocketAddress(const char16_t* key, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  char path[kNativePathMax];
  if (!PlatformRuntimeObjectPath(key, ".sock", path, sizeof path)) return false;
  size_t length = std::strlen(path);
  if (length >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path, length + 1);
  return true;
}

// The peer's credentials as the kernel recorded them at connect time.
bool PeerIsOurUser(int fd, uint32_t* peerProcessId) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) return false;
  if (peerProcessId) *peerProcessId = static_cast<uint32_t>(credentials.pid);
  return credentials.uid == ExpectedUser();
}

int NewSocket() { return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

int ConnectOnce(const sockaddr_un& address) {
  int fd = NewSocket();
  if (fd < 0) return -1;
  int r;
  do {
    r = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

int PlatformListenInstancePipe(const char16_t* key) {
  sockaddr_un address;
  if (!SocketAddress(key, &address)) return -1;
  int fd = NewSocket();
  if (fd < 0) return -1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      if (listen(fd, 16) == 0) return fd;
      break;
    }
    if (errno != EADDRINUSE || attempt > 0) break;
    // A live instance answers; a socket file nobody answers is left over
    // from a dead one and is replaced. Anything but a socket stays.
    int probe = ConnectOnce(address);
    if (probe >= 0) {
      close(probe);
      break;
    }
    struct stat st;
    if (errno != ECONNREFUSED || lstat(address.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode)) break;
    unlink(address.sun_path);
  }
  close(fd);
  return -1;
}

void PlatformCloseInstancePipeListener(int listener, const char16_t* key) {
  if (listener < 0) return;
  sockaddr_un address;
  struct stat st;
  if (SocketAddress(key, &address) && lstat(address.sun_path, &st) == 0 && S_ISSOCK(st.st_mode))
    unlink(address.sun_path);
  close(listener);
}

int PlatformAcceptInstancePipe(int listener, uint32_t* peerProcessId) {
  int fd;
  do {
    fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED ? kInstancePipeNoneWaiting
                                                                            : kInstancePipeFailed;
  }
  if (!PeerIsOurUser(fd, peerProcessId)) {
    close(fd);
    return kInstancePipeRefused;
  }
  return fd;
}

int PlatformConnectInstancePipe(const char16_t* key, uint32_t busyWaitMs) {
  sockaddr_un address;
  if (!SocketAddress(key, &address)) return -1;
  const uint64_t deadline = PlatformTickCount64() + busyWaitMs;
  for (;;) {
    int fd = ConnectOnce(address);
    if (fd >= 0) {
      if (PeerIsOurUser(fd, nullptr)) return fd;
      close(fd);
      return -1;
    }
    // Only a full queue is worth waiting for; a missing or dead instance is not.
    if (errno != EAGAIN || PlatformTickCount64() >= deadline) return -1;
    poll(nullptr, 0, 20);
  }
}

int64_t PlatformReadInstancePipe(int connection, void* buffer, size_t n) {
  for (;;) {
    ssize_t r = recv(connection, buffer, n, 0);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kInstancePipeNoneWaiting : kInstancePipeFailed;
  }
}

bool PlatformWriteInstancePipe(int connection, const void* data, size_t n, uint32_t timeoutMs) {
  const auto* p = static_cast<const char*>(data);
  const uint64_t deadline = PlatformTickCount64() + timeoutMs;
  size_t put = 0;
  while (put < n) {
    ssize_t w = send(connection, p + put, n - put, MSG_NOSIGNAL);
    if (w > 0) {
      put += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      uint64_t now = PlatformTickCount64();
      if (now >= deadline) return false;
      pollfd fd{connection, POLLOUT, 0};
      poll(&fd, 1, static_cast<int>(deadline - now > 1000 ? 1000 : deadline - now));
      continue;
    }
    return false;
  }
  return true;
}

void PlatformCloseInstancePipe(int connection) {
  if (connection >= 0) close(connection);
}

void PlatformSetInstancePipeUserForTesting(int64_t uid) { g_userForTesting.store(uid); }
