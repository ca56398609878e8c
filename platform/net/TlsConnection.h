// A TLS client connection over a TCP socket (OpenSSL): the server's
// certificate chain is verified against the system's trusted certificates
// and its name against the host asked for; a connection that fails either
// is refused. Every wait has a time limit and polls a cancel test.
#pragma once

#include <cstddef>
#include <cstdint>

// Polled between short waits; true stops the operation (result 1).
struct LTlsCancelTest {
  bool (*cancelled)(void* context) = nullptr;
  void* context = nullptr;

  bool Cancelled() const { return cancelled && cancelled(context); }
};

class LTlsConnection {
 public:
  LTlsConnection() = default;
  ~LTlsConnection();
  LTlsConnection(const LTlsConnection&) = delete;
  LTlsConnection& operator=(const LTlsConnection&) = delete;

  // Resolves the host, connects to the port and runs the handshake with
  // verification: 0 connected, 1 cancelled, 2 failed.
  int32_t Connect(const char* host, uint16_t port, uint32_t timeoutMs, const LTlsCancelTest& cancel);
  // Sends all n bytes: 0, 1 or 2.
  int32_t Send(const void* bytes, size_t n, uint32_t timeoutMs, const LTlsCancelTest& cancel);
  // Receives what is there (at least one byte, at most n) into *received:
  // 0 bytes arrived, 1 cancelled, 2 time-out or failure, 3 end of data.
  int32_t Receive(void* buffer, size_t n, size_t* received, uint32_t timeoutMs, const LTlsCancelTest& cancel);
  // Ends the session and closes the socket.
  void Close();
  bool HasSocket() const { return socket_ >= 0; }

 private:
  int socket_ = -1;
  struct ssl_st* ssl_ = nullptr;
  struct ssl_ctx_st* context_ = nullptr;
};

// Test seam: every connection goes to that numeric address and port instead
// of the host's, still verifying the host name asked for, and trusts only
// the certificates in caFile (a PEM file). Null address restores the normal
// route.
void SetTlsTestRoute(const char* address, uint16_t port, const char* caFile);
