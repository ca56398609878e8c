// DCT dictation containers built byte by byte around WAV streams: the
// versions, the length check, encrypted files, notes and attachments, sizes
// that claim more than the file holds, and several mono streams read as one.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioStream.h"
#include "audio/decoders/DctFileSource.h"
#include "tests/base/RecordingSink.h"

namespace {

// Describes one container to build. The defaults give a well-formed version 1 file without
// streams, so each test changes only the fields it is about.
struct DctSpec {
  uint16_t version = 1;
  uint32_t flags = 0;
  int lengthError = 0;  // added to the true length in the length field
  std::string notes;
  std::vector<std::pair<std::string, std::string>> attachments;  // name, data
  // Negative means the true size is written; any other value replaces the size field while the
  // data stays as it is.
  int64_t attachmentSizeOverride = -1;
  std::vector<std::string> streams;
};

// One length byte followed by the characters, so a text can hold at most 255 of them.
std::string Text(const std::string& t) { return std::string(1, static_cast<char>(t.size())) + t; }

// Writes the fields in file order, low byte first. Some exist only for certain versions or flags,
// so a reader has to check both before it can find the next field.
std::string BuildDct(const DctSpec& spec) {
  std::string d;
  PutLE(d, spec.version, 2);
  PutLE(d, 0, 4);  // the length, set below
  PutLE(d, spec.flags, 4);
  PutLE(d, 11, 4);
  PutLE(d, 22, 4);
  // Encrypted files, flag 2, carry one extra byte here from version 2 on, which shifts all that
  // follows.
  if (spec.version >= 2 && (spec.flags & 2)) d += '\x5A';
  PutLE(d, 33, 4);
  for (int i = 0; i < 11; ++i) d += Text("text" + std::to_string(i));
  d += '\x01';
  PutLE(d, spec.notes.size(), 4);
  d += spec.notes;
  if (spec.flags & 4) {
    d += static_cast<char>(spec.attachments.size());
    for (const auto& [name, data] : spec.attachments) {
      d += Text(name);
      PutLE(d, spec.attachmentSizeOverride >= 0 ? uint64_t(spec.attachmentSizeOverride) : data.size(), 4);
      d += data;
    }
  }
  // Version 0 has neither a stream count nor stream sizes: its single stream simply runs to the
  // end of the file.
  if (spec.version > 0) d += static_cast<char>(spec.streams.size());
  for (const std::string& s : spec.streams) {
    if (spec.version > 0) PutLE(d, s.size(), 4);
    d += s;
  }
  // The field counts the whole file, its own bytes included, so it can be set only after
  // everything else has been appended.
  uint32_t length = static_cast<uint32_t>(d.size() + spec.lengthError);
  // The length sits right behind the two version bytes, so its low byte goes to offset 2.
  for (int i = 0; i < 4; ++i) d[2 + i] = static_cast<char>(length >> (8 * i));
  return d;
}

class DctFileTest : public ::testing::Test {
 protected:
  // Each call overwrites the same file, so a test works with one container at a time.
  std::u16string Write(const DctSpec& spec) {
    WriteBytes(folder.Native("a.dct"), BuildDct(spec));
    return folder.Path("a.dct");
  }
  ScratchFolder folder;
  RecordingSink sink;
};

TEST_F(DctFileTest, Version0HoldsOneStreamToTheEndOfTheFile) {
  std::vector<int16_t> samples = {100, -200, 300, -400, 500};
  DctSpec spec;
  spec.version = 0;
  spec.streams = {PcmWav(1, 8000, samples)};
  LDctFileSource source(Write(spec).c_str(), &sink);
  ASSERT_EQ(source.state, kAudioStateUsable);
  EXPECT_EQ(source.sampleRate, 8000);
  EXPECT_EQ(source.channels, 1);
  ASSERT_EQ(source.GetLength(), 5);
  std::vector<float> got = ReadFrames(&source, 5);
  // Samples come back as floats scaled by kInt16Factor, and the mono stream has one value per
  // frame.
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_FLOAT_EQ(got[i], samples[i] * kInt16Factor);
}

TEST_F(DctFileTest, TwoMonoStreamsBecomeOneStereoStreamAtTheHigherRate) {
  DctSpec spec;
  // The rates differ on purpose: the container reports the higher one.
  spec.streams = {PcmWav(1, 8000, {1000, 2000, 3000}), PcmWav(1, 16000, {-1000, -2000, -3000})};
  LDctFileSource source(Write(spec).c_str(), &sink);
  ASSERT_EQ(source.state, kAudioStateUsable);
  EXPECT_EQ(source.sampleRate, 16000);
  EXPECT_EQ(source.channels, 2);
  std::vector<float> got = ReadFrames(&source, 3);
  // Frames are paired by index, left from the first stream and right from the second. The 8000 Hz
  // stream isn't resampled, so its sample 2000 stands beside -2000 in frame 1.
  const float expected[] = {1000, -1000, 2000, -2000, 3000, -3000};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], expected[i] * kInt16Factor) << i;
  source.Seek(2);
  EXPECT_EQ(source.GetPosition(), 2);
}

TEST_F(DctFileTest, RefusedContainersAndTheirStates) {
  struct Case {
    const char* name;
    DctSpec spec;
    uint8_t state;
    const char16_t* error;  // null: none
  };
  DctSpec v4;
  v4.version = 4;
  DctSpec offByOne;
  offByOne.lengthError = 1;
  offByOne.streams = {PcmWav(1, 8000, {1})};
  DctSpec encrypted;
  encrypted.version = 2;
  encrypted.flags = 2;
  // The encrypted case has to stop before the notes, and it reports itself through the state
  // alone, without a message.
  encrypted.notes = "never read";
  // Left at its defaults: the stream count byte is there and says 0.
  DctSpec noStreams;
  DctSpec tooMany;
  tooMany.streams.assign(33, PcmWav(1, 8000, {1}));
  DctSpec hugeAttachment;  // claims far more than the file holds
  hugeAttachment.flags = 4;
  hugeAttachment.attachments = {{"a.jpg", "xyz"}};
  // Claims 4294967280 bytes where 3 are stored. The file's length field is still correct, so the
  // length check passes and the failure comes from reading the attachment.
  hugeAttachment.attachmentSizeOverride = 0xFFFFFFF0;
  DctSpec notWav;
  // The container itself is valid, so the failure belongs to the stream and has a state of its
  // own.
  notWav.streams = {"not a wave file"};
  const Case cases[] = {
      {"version 4", v4, kDctStateBadContainer, u"Unsupported DCT file format version"},
      {"length off by one", offByOne, kDctStateBadContainer, u"Invalid file length"},
      {"encrypted", encrypted, kDctStateEncrypted, nullptr},
      {"no streams", noStreams, kDctStateBadContainer, u"File contains no audio channels"},
      {"33 streams", tooMany, kDctStateBadContainer, u"File contains too many audio channels"},
      {"attachment past the end", hugeAttachment, kDctStateBadContainer, u"File read failed"},
      {"stream not WAV", notWav, kDctStateStreamFailed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sink is shared by all cases, so without this the count below would include earlier
    // messages.
    sink.errors.clear();
    LDctFileSource source(Write(c.spec).c_str(), &sink);
    EXPECT_EQ(source.state, c.state);
    if (c.error) {
      ASSERT_EQ(sink.errors.size(), 1u);
      EXPECT_EQ(sink.errors[0], c.error);
    } else {
      EXPECT_TRUE(sink.errors.empty());
    }
  }
  // A file that can't be opened is told apart from one that is malformed.
  LDctFileSource missing(folder.Path("missing.dct").c_str(), &sink);
  EXPECT_EQ(missing.state, kAudioStateFileNotOpened);
}

TEST_F(DctFileTest, NotesAndAttachmentsAsStored) {
  // Version 2 stores just an extension, and the reader makes up a name from the attachment's
  // index. Version 3 stores the full name, so even ".txt" is kept as it is.
  for (uint16_t version : {2, 3}) {
    SCOPED_TRACE(version);
    DctSpec spec;
    spec.version = version;
    spec.flags = 4;
    spec.notes = "a\nb\r\nc\rd\n\re";
    spec.attachments = {{version == 2 ? ".jpg" : "photo.jpg", "JPEGDATA"}, {".txt", "x"}};
    spec.streams = {PcmWav(1, 8000, {1, 2})};
    LDctHeader header;
    ASSERT_EQ(ReadDctFile(&sink, Write(spec).c_str(), &header), 0);
    // Each line break becomes one CR LF, whether it was LF, CR LF, CR or LF CR. The LF CR pair
    // before "e" must not turn into two breaks.
    EXPECT_EQ(std::u16string(header.notes.c_str()), u"a\r\nb\r\nc\r\nd\r\ne");
    ASSERT_EQ(header.attachments.size(), 2u);
    EXPECT_EQ(std::u16string(header.attachments[0].name.c_str()), version == 2 ? u"Attachment0.jpg" : u"photo.jpg");
    EXPECT_EQ(std::u16string(header.attachments[1].name.c_str()), version == 2 ? u"Attachment1.txt" : u".txt");
    EXPECT_EQ(std::string(header.attachments[0].data.begin(), header.attachments[0].data.end()), "JPEGDATA");
    // The last of the eleven texts; a slip in any earlier length byte would show up here.
    EXPECT_EQ(std::u16string(header.texts[10].c_str()), u"text10");
    ASSERT_EQ(header.streams.size(), 1u);
  }
}

}  // namespace
