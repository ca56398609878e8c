/*
 * Runs a verified TLS client session over a non-blocking socket. Connect finds an address, opens
 * the socket and does the handshake, and Send and Receive work only after it has succeeded. When
 * OpenSSL cannot go on, WaitForSsl turns its answer into a socket wait, and the call is repeated
 * until it succeeds, fails, is cancelled or passes its deadline. The test route is shared by all
 * connections under a mutex, while a connection's own state has no lock.
 */
#include "platform/net/TlsConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// The waits poll the cancel test at this interval.
constexpr int kSliceMs = 50;

// An empty address means that no route is set, whatever the port holds.
struct LTestRoute {
  std::mutex mutex;
  std::string address;
  uint16_t port = 0;
  std::string caFile;
};

LTestRoute& Route() {
  static LTestRoute route;
  return route;
}

using LClock = std::chrono::steady_clock;

// Writing to a socket whose peer has gone raises SIGPIPE, which would end
// the program: the signal is blocked on this thread meanwhile and, when the
// write raised it, taken back, so the peer's going shows as a failed write.
class LPipeSignalGuard {
 public:
  LPipeSignalGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigpending(&pending);
    // Noted after blocking: a SIGPIPE already pending belongs to someone else and must still be
    // there when the guard ends.
    wasPending_ = sigismember(&pending, SIGPIPE);
  }
  ~LPipeSignalGuard() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE)) {
      timespec zero{0, 0};
      // The signal has to be consumed before the old mask returns, or it would be delivered then.
      // The zero time-out means this does not wait, and an interruption just retries.
      while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool wasPending_ = false;
};

// Waits until the socket is ready for `events`: 0 ready, 1 cancelled, 2
// time-out or failure.
int32_t WaitSocket(int socket, short events, LClock::time_point deadline, const LTlsCancelTest& cancel) {
  for (;;) {
    // Tested before the time, so a cancel wins over a deadline that has also passed.
    if (cancel.Cancelled()) return 1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LClock::now()).count();
    if (left <= 0) return 2;
    pollfd entry = {socket, events, 0};
    // With 120 ms left the polls last at most about 50, 50 and 20 ms.
    int ready = poll(&entry, 1, static_cast<int>(left < kSliceMs ? left : kSliceMs));
    // An error or hang-up also counts as ready; the caller's next operation on the socket reports
    // it.
    if (ready > 0) return 0;
    if (ready < 0 && errno != EINTR) return 2;
  }
}

// A fixed point on the steady clock lets repeated waits share one limit, which changes to the
// system time do not move.
LClock::time_point Deadline(uint32_t ms) { return LClock::now() + std::chrono::milliseconds(ms); }

// After an OpenSSL call that wants more I/O, waits for it: 0 go on, else
// the code to end with.
int32_t WaitForSsl(SSL* ssl, int socket, int ret, LClock::time_point deadline, const LTlsCancelTest& cancel) {
  // The direction to wait for comes from OpenSSL and not from the operation, since a TLS read may
  // need to write and a write to read.
  int error = SSL_get_error(ssl, ret);
  if (error == SSL_ERROR_WANT_READ) return WaitSocket(socket, POLLIN, deadline, cancel);
  if (error == SSL_ERROR_WANT_WRITE) return WaitSocket(socket, POLLOUT, deadline, cancel);
  return 2;
}

}  // namespace

// Connect copies the route when it starts, so a change affects later connections and not open
// ones.
void SetTlsTestRoute(const char* address, uint16_t port, const char* caFile) {
  LTestRoute& route = Route();
  std::lock_guard<std::mutex> lock(route.mutex);
  route.address = address ? address : "";
  route.port = port;
  route.caFile = address && caFile ? caFile : "";
}

LTlsConnection::~LTlsConnection() { Close(); }

// The session goes before the socket, because the shutdown still writes to it. Each handle is
// reset once freed, so a repeated call does nothing.
void LTlsConnection::Close() {
  if (ssl_) {
    LPipeSignalGuard guard;
    // A single call tries to send our closing alert and does not wait for the peer's.
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (context_) {
    SSL_CTX_free(context_);
    context_ = nullptr;
  }
  if (socket_ >= 0) {
    close(socket_);
    socket_ = -1;
  }
}

int32_t LTlsConnection::Connect(const char* host, uint16_t port, uint32_t timeoutMs, const LTlsCancelTest& cancel) {
  // An object may be reused: the former session ends before the new one starts.
  Close();
  LClock::time_point deadline = Deadline(timeoutMs);
  std::string address;
  std::string caFile;
  {
    LTestRoute& route = Route();
    // The route is copied under the lock, which is released before the address lookup.
    std::lock_guard<std::mutex> lock(route.mutex);
    if (!route.address.empty()) {
      address = route.address;
      port = route.port;
      caFile = route.caFile;
    }
  }
  addrinfo hints = {};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = address.empty() ? 0 : AI_NUMERICHOST;
  char service[8];
  snprintf(service, sizeof(service), "%u", static_cast<unsigned>(port));
  addrinfo* found = nullptr;
  if (getaddrinfo(address.empty() ? host : address.c_str(), service, &hints, &found) != 0 || !found) return 2;
  int32_t result = 2;
  // A failed address leads to the next one, a cancel ends the loop. They share one deadline, so
  // later addresses get only the time that is left.
  for (addrinfo* a = found; a && result == 2; a = a->ai_next) {
    int s = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) continue;
    if (connect(s, a->ai_addr, a->ai_addrlen) == 0) {
      result = 0;
    } else if (errno == EINPROGRESS) {
      result = WaitSocket(s, POLLOUT, deadline, cancel);
      // A socket also becomes writable when its connect fails, so the outcome has to be read from
      // SO_ERROR.
      int error = 0;
      socklen_t size = sizeof(error);
      if (result == 0 && (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)) result = 2;
    }
    if (result == 0) {
      // From here Close owns the socket, so the later failure paths call it.
      socket_ = s;
    } else {
      close(s);
      if (result == 1) break;
    }
  }
  freeaddrinfo(found);
  if (result != 0) return result;

  context_ = SSL_CTX_new(TLS_client_method());
  if (!context_) return Close(), 2;
  SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
  // HTTP/1.0 servers end a reply by closing the connection.
  SSL_CTX_set_options(context_, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Makes the handshake itself fail when the chain or the name set below does not verify.
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  bool trusted = caFile.empty() ? SSL_CTX_set_default_verify_paths(context_) == 1
                                : SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr) == 1;
  ssl_ = trusted ? SSL_new(context_) : nullptr;
  // The host is given twice: the first tells the server which certificate to present, the second
  // is the name that certificate is checked against.
  if (!ssl_ || SSL_set_fd(ssl_, socket_) != 1 || SSL_set_tlsext_host_name(ssl_, host) != 1 ||
      SSL_set1_host(ssl_, host) != 1) {
    Close();
    return 2;
  }
  for (;;) {
    int ret;
    {
      // The guard covers just the OpenSSL call, so the signal is not held back during the wait.
      LPipeSignalGuard guard;
      ret = SSL_connect(ssl_);
    }
    if (ret == 1) break;
    int32_t waited = WaitForSsl(ssl_, socket_, ret, deadline, cancel);
    if (waited != 0) {
      ERR_clear_error();
      Close();
      return waited;
    }
  }
  // The verify result is also OK when no certificate was presented, so its presence is tested too.
  if (SSL_get_verify_result(ssl_) != X509_V_OK || !SSL_get0_peer_certificate(ssl_)) {
    Close();
    return 2;
  }
  return 0;
}

int32_t LTlsConnection::Send(const void* bytes, size_t n, uint32_t timeoutMs, const LTlsCancelTest& cancel) {
  if (!ssl_) return 2;
  LClock::time_point deadline = Deadline(timeoutMs);
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    if (cancel.Cancelled()) return 1;
    size_t written = 0;
    int ret;
    {
      LPipeSignalGuard guard;
      ret = SSL_write_ex(ssl_, p, n, &written);
    }
    // The pointer and count move only on success, since OpenSSL wants an unfinished write repeated
    // with the same arguments.
    if (ret == 1) {
      p += written;
      n -= written;
      continue;
    }
    int32_t waited = WaitForSsl(ssl_, socket_, ret, deadline, cancel);
    if (waited != 0) {
      ERR_clear_error();
      return waited;
    }
  }
  return 0;
}

int32_t LTlsConnection::Receive(void* buffer, size_t n, size_t* received, uint32_t timeoutMs,
                                const LTlsCancelTest& cancel) {
  *received = 0;
  if (!ssl_) return 2;
  LClock::time_point deadline = Deadline(timeoutMs);
  for (;;) {
    if (cancel.Cancelled()) return 1;
    // Reading comes before waiting, because decrypted bytes may already lie inside OpenSSL, where
    // polling the socket would not show them.
    int ret = SSL_read_ex(ssl_, buffer, n, received);
    if (ret == 1) return 0;
    int error = SSL_get_error(ssl_, ret);
    // The peer's closing alert arrived, which ends the data in the regular way.
    if (error == SSL_ERROR_ZERO_RETURN) return 3;
    // A server that closes without a close_notify still ended its data.
    if (error == SSL_ERROR_SYSCALL || error == SSL_ERROR_SSL) {
      ERR_clear_error();
      return error == SSL_ERROR_SYSCALL ? 3 : 2;
    }
    int32_t waited = WaitForSsl(ssl_, socket_, ret, deadline, cancel);
    if (waited != 0) {
      ERR_clear_error();
      return waited;
    }
  }
}
