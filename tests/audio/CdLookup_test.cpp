// The disc metadata lookup: the identifier against libdiscid's, the TOC
// text, and the exchange with a loopback TLS server whose self-signed
// certificate (made at test time with openssl) the test trusts explicitly.
#include <discid/discid.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "ScratchFolder.h"
#include "audio/cd/CdDiscInfo.h"
#include "audio/cd/CdLookup.h"
#include "base/net/TlsChannel.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/net/TlsConnection.h"

namespace {

// A disc of `tracks` tracks `spacing` sectors apart from 0 (the first
// dataFirst of them data tracks) with the lead-out at leadOut.
void MakeDisc(int32_t tracks, int32_t leadOut, LCdDiscInfo* info, LCdToc* toc, int32_t dataFirst = 0,
              int32_t spacing = 15000) {
  toc->count = static_cast<uint8_t>(tracks);
  for (int32_t i = 0; i < tracks; ++i) {
    toc->entries[i].firstSector = i * spacing;
    toc->entries[i].audio = i < dataFirst ? 0 : 1;
  }
  // The lead-out sits in the entry after the last track and must be set before the loop below,
  // which takes each length from the next start. Three tracks with lead-out 50000 get lengths
  // 15000, 15000 and 20000.
  toc->entries[tracks].firstSector = leadOut;
  for (int32_t i = 0; i < tracks; ++i)
    toc->entries[i].length = toc->entries[i + 1].firstSector - toc->entries[i].firstSector;
  // Runs last because it builds the track entries from the finished table; it also puts back
  // default names such as "Track 01".
  FillCdTrackEntries(info, *toc);
}

TEST(CdLookupTexts, DiscIdMatchesLibdiscid) {
  for (int32_t tracks : {1, 12, 99}) {
    LCdDiscInfo info;
    LCdToc toc;
    int32_t leadOut = tracks * 3000 + 2000;
    MakeDisc(tracks, leadOut, &info, &toc, 0, 3000);
    LStringA text;
    MakeCdDiscIdText(info, toc, &text);
    // Two hex digits each for the first and last track number, then eight for each of 100 offsets:
    // 2 + 2 + 800 = 804.
    EXPECT_EQ(text.length, 804u);
    // 28 characters and the closing zero.
    char id[29];
    MakeCdDiscId(text, id);

    DiscId* disc = discid_new();
    // libdiscid expects the lead-out in slot 0 and the tracks from slot 1, all counted with the
    // 150 sectors that precede the first track.
    int offsets[100] = {leadOut + 150};
    for (int32_t i = 0; i < tracks; ++i) offsets[i + 1] = toc.entries[i].firstSector + 150;
    ASSERT_EQ(discid_put(disc, 1, tracks, offsets), 1);
    EXPECT_STREQ(id, discid_get_id(disc)) << tracks;
    discid_free(disc);
  }

  LCdDiscInfo info;
  LCdToc toc;
  MakeDisc(12, 198000, &info, &toc);
  LStringA text;
  MakeCdDiscIdText(info, toc, &text);
  // 01 is the first track, 0C is track 12, and 00030606 is the lead-out 198000 + 150 = 198150 in
  // hex.
  EXPECT_EQ(std::string(text.c_str()).substr(0, 12), "010C00030606");
  LStringA tocText;
  MakeCdTocText(info, toc, &tocText);
  // The same numbers in decimal, joined by plus signs; the cut at 24 characters falls inside the
  // third track's 30150.
  EXPECT_EQ(std::string(tocText.c_str()).substr(0, 24), "1+12+198150+150+15150+30");

  // A data track after the audio: the lead-out is where the audio ends.
  toc.entries[11].audio = 0;
  // The audio flag is kept in both structures, so both are changed to describe the same disc.
  info.entries[11].audio = 0;
  EXPECT_EQ(CdAudioTrackCount(info), 11);
  // The twelfth track starts at 11 * 15000 = 165000, which replaces the disc's real lead-out of
  // 198000.
  EXPECT_EQ(CdLookupLeadOut(info, toc, 11), 165000 + 150);
}

// One-shot HTTPS server on 127.0.0.1: answers each request with a canned
// reply and keeps what it was asked.
class LLoopbackServer {
 public:
  LLoopbackServer(const std::string& certificate, const std::string& key, std::string reply)
      : reply_(std::move(reply)) {
    signal(SIGPIPE, SIG_IGN);  // a client that stops reading must not end the test
    context_ = SSL_CTX_new(TLS_server_method());
    EXPECT_EQ(SSL_CTX_use_certificate_file(context_, certificate.c_str(), SSL_FILETYPE_PEM), 1);
    EXPECT_EQ(SSL_CTX_use_PrivateKey_file(context_, key.c_str(), SSL_FILETYPE_PEM), 1);
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(listen(listen_, 4), 0);
    socklen_t size = sizeof(address);
    // The address was bound with port 0, so the kernel chose a free port, and this call finds out
    // which.
    getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    EXPECT_EQ(pipe(stop_), 0);
    // Started last, because Serve uses the context, the listening socket and the pipe from its
    // first moment.
    thread_ = std::thread([this] { Serve(); });
  }
  ~LLoopbackServer() {
    (void)!write(stop_[1], "x", 1);
    // The byte in the pipe wakes the poll, and the join comes before the closes because the thread
    // may still be using the sockets and the context.
    thread_.join();
    close(stop_[0]);
    close(stop_[1]);
    close(listen_);
    SSL_CTX_free(context_);
  }

  std::string Request() {
    // The server thread writes the request while the test may be reading it, so a copy is returned
    // under the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return request_;
  }

  uint16_t port = 0;
  std::atomic<int> connections{0};

 private:
  void Serve() {
    for (;;) {
      pollfd entries[2] = {{listen_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      // Waits without a time limit. The stop pipe is checked before the listening socket, so a
      // waiting connection does not delay the end.
      if (poll(entries, 2, -1) < 0 || entries[1].revents) return;
      int s = accept(listen_, nullptr, nullptr);
      if (s < 0) continue;
      // Counted before the TLS handshake, so a connection that fails there is still seen.
      ++connections;
      SSL* ssl = SSL_new(context_);
      SSL_set_fd(ssl, s);
      if (SSL_accept(ssl) == 1) {
        std::string got;
        char buffer[4096];
        // A GET has no body, so the blank line ends the request; it may arrive in several reads.
        while (got.find("\r\n\r\n") == std::string::npos) {
          int n = SSL_read(ssl, buffer, sizeof(buffer));
          if (n <= 0) break;
          got.append(buffer, static_cast<size_t>(n));
        }
        {
          // Stored before the reply is sent, so a client that has its answer can rely on Request
          // being up to date.
          std::lock_guard<std::mutex> lock(mutex_);
          request_ = got;
        }
        SSL_write(ssl, reply_.data(), static_cast<int>(reply_.size()));
        // The reply carries no length, so the end of the connection marks the end of the data.
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      close(s);
    }
  }

  std::string reply_;
  SSL_CTX* context_ = nullptr;
  int listen_ = -1;
  int stop_[2] = {-1, -1};
  std::mutex mutex_;
  std::string request_;
  std::thread thread_;
};

class CdLookupExchange : public ::testing::Test {
 protected:
  // Certificates are made once for the whole suite. Each host gets a key and a self-signed
  // certificate whose files carry its name, which Serve uses to find them.
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder();
    for (const char* host : {"musicbrainz.org", "other.example"}) {
      std::string base = folder_->Native(host);
      std::string command = std::string("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes") +
                            " -keyout '" + base + ".key' -out '" + base + ".pem' -days 2 -subj /CN=" + host +
                            " -addext subjectAltName=DNS:" + host + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // The route is global to the process, so it is cleared to keep one test's server and certificate
  // out of the next.
  void TearDown() override { SetTlsTestRoute(nullptr, 0, nullptr); }

  // Serves `json` with the certificate of `host`, trusted by the client.
  std::unique_ptr<LLoopbackServer> Serve(const std::string& json, const char* host = "musicbrainz.org") {
    std::string base = folder_->Native(host);
    std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + json;
    // The server must exist before the route is set, since its port is known only after the
    // constructor has bound it.
    auto server = std::make_unique<LLoopbackServer>(base + ".pem", base + ".key", reply);
    SetTlsTestRoute("127.0.0.1", server->port, (base + ".pem").c_str());
    return server;
  }

  // Builds a JSON array with titles numbered from 1: two tracks with prefix "S " give "S 1" and "S
  // 2".
  static std::string Tracks(int n, const char* prefix) {
    std::string out = "[";
    for (int i = 0; i < n; ++i)
      out += std::string(i ? "," : "") + "{\"title\":\"" + prefix + std::to_string(i + 1) + "\"}";
    return out + "]";
  }

  static ScratchFolder* folder_;
  LSilentProgressSink sink;
};

ScratchFolder* CdLookupExchange::folder_ = nullptr;

std::string DiscIdOf(const LCdDiscInfo& info, const LCdToc& toc) {
  LStringA text;
  MakeCdDiscIdText(info, toc, &text);
  char id[29];
  MakeCdDiscId(text, id);
  return id;
}

TEST_F(CdLookupExchange, DiscIdLookupNamesTheTracksOfTheMatchingMedium) {
  LCdDiscInfo info;
  LCdToc toc;
  MakeDisc(3, 50000, &info, &toc);
  std::string id = DiscIdOf(info, toc);
  std::string lower = id;
  // The reply carries the identifier in lower case, so the match has to ignore case.
  for (char& c : lower) c = static_cast<char>(tolower(c));
  // The first medium has an unrelated disc and the second lists the wanted one in second place, so
  // both media and all their discs must be searched.
  std::string json = std::string("{\"releases\":[{\"title\":\"Album\",\"date\":\"2001-02-03\",") +
                     "\"artist-credit\":[{\"name\":\"A\",\"joinphrase\":\" feat. \"},{\"name\":\"B\",\"joinphrase\":\"\"}]," +
                     "\"media\":[{\"discs\":[{\"id\":\"other\"}],\"tracks\":" + Tracks(3, "Wrong ") + "}," +
                     "{\"discs\":[{\"id\":\"x\"},{\"id\":\"" + lower + "\"}],\"tracks\":" + Tracks(3, "Song ") +
                     "}]}]}";
  auto server = Serve(json);
  ASSERT_EQ(LookupCdByDiscId(&sink, &info, toc), 0);
  EXPECT_EQ(std::u16string(info.title), u"Album");
  EXPECT_EQ(std::u16string(info.date), u"2001-02-03");
  // The first artist is the first credit alone; the full artist joins the credits with their join
  // phrases.
  EXPECT_EQ(std::u16string(info.firstArtist), u"A");
  EXPECT_EQ(std::u16string(info.artist), u"A feat. B");
  EXPECT_EQ(std::u16string(info.entries[2].name), u"Song 3");
  EXPECT_EQ(info.entries[2].defaultName, 0);
  EXPECT_EQ(info.lookupDone, 0);
  // Compared byte for byte, including the two spaces after "User-Agent:".
  EXPECT_EQ(server->Request(), "GET /ws/2/discid/" + id +
                                   "?fmt=json&inc=recordings+artist-credits HTTP/1.0\r\nHost: musicbrainz.org\r\n"
                                   "User-Agent:  Roduvido/18.65 ( support@qvxsoftware.example )\r\n\r\n");
}

TEST_F(CdLookupExchange, TocLookupTakesTheMediumWhoseOffsetsMatch) {
  LCdDiscInfo info;
  LCdToc toc;
  MakeDisc(2, 40000, &info, &toc);
  // Both media start at 150, so the second offset decides: the disc's second track is at 15000 +
  // 150 = 15150, not 99.
  std::string json = std::string("{\"releases\":[{\"title\":\"T\",\"artist-credit\":[{\"name\":\"C\"}],") +
                     "\"media\":[{\"discs\":[{\"offsets\":[150,99]}],\"tracks\":" + Tracks(2, "No ") + "}," +
                     "{\"discs\":[{\"offsets\":[150,15150]}],\"tracks\":" + Tracks(2, "Yes ") + "}]}]}";
  auto server = Serve(json);
  ASSERT_EQ(LookupCdByToc(&sink, &info, toc), 0);
  EXPECT_EQ(std::u16string(info.entries[0].name), u"Yes 1");
  EXPECT_EQ(std::u16string(info.entries[1].name), u"Yes 2");
  // A dash stands where the identifier would be, and the table follows as first track, last track,
  // lead-out 40150 and the offsets.
  EXPECT_NE(server->Request().find("GET /ws/2/discid/-?toc=1+2+40150+150+15150&fmt=json"), std::string::npos);
}

TEST_F(CdLookupExchange, RefusedWithoutTrafficOrWithTheWrongHostOrAShortReply) {
  // A data track first: nothing to look up, nothing sent.
  LCdDiscInfo info;
  LCdToc toc;
  MakeDisc(3, 50000, &info, &toc, 1);
  {
    // The server is ready to answer, so a connection count of 0 shows that both lookups gave up
    // before using the network.
    auto server = Serve("{}");
    EXPECT_EQ(LookupCdByDiscId(&sink, &info, toc), 2);
    EXPECT_EQ(LookupCdByToc(&sink, &info, toc), 2);
    EXPECT_EQ(server->connections.load(), 0);
  }
  // A server whose certificate names another host.
  MakeDisc(3, 50000, &info, &toc);
  {
    // The client is told to trust this very certificate, so the refusal rests on the host name
    // alone.
    auto server = Serve("{\"releases\":[]}", "other.example");
    EXPECT_EQ(LookupCdByDiscId(&sink, &info, toc), 2);
    // The request, which names the disc, must not be sent to a server with the wrong name.
    EXPECT_EQ(server->Request(), "");
    EXPECT_EQ(std::u16string(info.entries[0].name), u"Track 01");
  }
  // Fewer tracks than the disc: the names reached stay, the rest are kept.
  {
    // This medium has no disc list and is still used. Two titles for three tracks name the first
    // two, then the lookup returns 2.
    std::string json = std::string("{\"releases\":[{\"artist-credit\":[{\"name\":\"C\"}],\"media\":[{\"tracks\":") +
                       Tracks(2, "S ") + "}]}]}";
    auto server = Serve(json);
    EXPECT_EQ(LookupCdByDiscId(&sink, &info, toc), 2);
    EXPECT_EQ(std::u16string(info.entries[1].name), u"S 2");
    EXPECT_EQ(std::u16string(info.entries[2].name), u"Track 03");
    EXPECT_EQ(info.lookupDone, 1);
  }
}

TEST_F(CdLookupExchange, ChannelCapsALineAndEndsAtTheEndOfData) {
  std::string big(LTlsChannel::kMaxLineBytes + 10, 'x');
  auto server = Serve(big);
  LTlsChannel channel;
  ASSERT_EQ(channel.ConnectToHost(&sink, kCdLookupHost, 30000), 0);
  // 18 is the length of the request with its blank line, which the server waits for before
  // answering.
  ASSERT_EQ(channel.Send(&sink, "GET / HTTP/1.0\r\n\r\n", 18, 30000), 0);
  LStringA line;
  ASSERT_EQ(channel.ReceiveLine(&sink, &line, 30000), 0);
  EXPECT_EQ(std::string(line.c_str()), "HTTP/1.0 200 OK");
  // Cleared between reads so that each check sees one line alone.
  line.Clear();
  ASSERT_EQ(channel.ReceiveLine(&sink, &line, 30000), 0);
  line.Clear();
  ASSERT_EQ(channel.ReceiveLine(&sink, &line, 30000), 0);
  // The empty line closes the headers, so the next read meets the overlong body and fails.
  EXPECT_EQ(line.length, 0u);
  line.Clear();
  EXPECT_EQ(channel.ReceiveLine(&sink, &line, 30000), 2);
}

// Cancels on the n-th question.
class LCancelOnCall final : public LSilentProgressSink {
 public:
  explicit LCancelOnCall(int n) : left_(n) {}
  // With 3, the first two questions get no and the third yes; the count keeps falling, so later
  // answers stay yes.
  bool IsCancelled() override { return --left_ <= 0; }

 private:
  int left_;
};

TEST_F(CdLookupExchange, HandshakeWithASilentServerIsCancelledOrTimesOut) {
  // The kernel completes the connection in the listen queue; nobody answers
  // the TLS hello.
  int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  socklen_t size = sizeof(address);
  getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
  // The client is sent to this listener, where connecting succeeds and the handshake then waits
  // for bytes that do not come.
  SetTlsTestRoute("127.0.0.1", ntohs(address.sin_port), folder_->Native("musicbrainz.org.pem").c_str());

  LTlsChannel channel;
  LCancelOnCall cancelling(3);
  // The limit of 30 seconds leaves the third cancel question to end the wait, giving 1.
  EXPECT_EQ(channel.ConnectToHost(&cancelling, kCdLookupHost, 30000), 1);
  EXPECT_FALSE(channel.HasSocket());
  // The same channel is used again after its failure, now with a sink that does not cancel, so the
  // 200 ms limit ends the wait and gives 2.
  EXPECT_EQ(channel.ConnectToHost(&sink, kCdLookupHost, 200), 2);
  EXPECT_FALSE(channel.HasSocket());
  close(silent);
}

}  // namespace
