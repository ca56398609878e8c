// The settings in their settings section and in preset files: what the
// first load writes, what each store's value forms read as, and the
// portable-device presets.
#include <gtest/gtest.h>

#include <string>

#include "SettingsFixture.h"
#include "base/formats/ParamFile.h"
#include "export/settings/DeviceTable.h"
#include "export/settings/ExportSettings.h"
#include "export/settings/PortablePresets.h"

namespace {

using ExportSettingsPersistence = ExportSettingsStore;

// Each object that reads back starts as kOutputNone without a section, so the values it ends with
// come from the store.
TEST_F(ExportSettingsPersistence, SectionRoundTripKeepsTheCodecGroup) {
  LExportSettings ogg(kOutputOgg, u"OggOut");
  ogg.videoCodec = kCodecVp9;
  ogg.audioCodec = kCodecMp3;
  ogg.video.minFrameRate = 12.5;
  ogg.SaveToRegistry(kOutputOgg);
  // The codec is stored as a decimal number under a key that ends in the output type. The minimum
  // frame rate below has no such ending.
  EXPECT_EQ(Setting(u"OggOut", u"VIDEO_CODEC_OGG"), "169");
  EXPECT_EQ(Setting(u"OggOut", u"VIDEO_VFRMIN"), "12.5000000000000000");
  LExportSettings back(kOutputNone, nullptr);
  back.SetTypeAndLoad(kOutputOgg, u"OggOut");
  EXPECT_EQ(back.videoCodec, kCodecVp9);
  EXPECT_EQ(back.audioCodec, kCodecMp3);
  // 12.5 has an exact binary form, so it survives the trip through sixteen decimals and can be
  // compared for equality.
  EXPECT_EQ(back.video.minFrameRate, 12.5);

  // Only MP4 keeps its lossless type in the section.
  LExportSettings mp4(kOutputMp4, u"Mp4Out");
  mp4.video.losslessType = 2;
  mp4.SaveToRegistry(kOutputMp4);
  EXPECT_EQ(Setting(u"Mp4Out", u"VIDEO_LOSSLESS_TYPE_MP4"), "2");

  // Nothing is written without a section; the conversions flag has its own.
  LExportSettings dvd(kOutputDvd, nullptr);
  dvd.useLibavcodec = true;
  dvd.SaveToRegistry(kOutputDvd);
  EXPECT_EQ(Setting(u"Conversions", u"UseLibavcodec"), "<missing>");
  // The same object is saved again with only its section name changed. That alone makes the flag
  // appear, and it lands under Conversions instead of DiscOut.
  CopySettingsText(dvd.sectionName, u"DiscOut");
  dvd.SaveToRegistry(kOutputDvd);
  EXPECT_EQ(Setting(u"Conversions", u"UseLibavcodec"), "1");
  EXPECT_EQ(Setting(u"DiscOut", u"UseLibavcodec"), "<missing>");
}

TEST_F(ExportSettingsPersistence, FirstXvidLoadWritesItsFilesTheSecondOnlyReads) {
  LExportSettings s(kOutputNone, nullptr);
  s.SetTypeAndLoad(kOutputXvid, u"Fresh");
  const std::string wff = UserData() + "/Fresh_XVID.wff";
  EXPECT_EQ(Setting(u"Fresh", u"XVID_DirectShow_EncoderMoniker"), "");
  EXPECT_EQ(Setting(u"Fresh", u"XVID_DirectShow_WaveFileFormatPath"), wff);
  EXPECT_EQ(U8(s.xvidWaveFormatPath), wff);
  std::string bytes = ReadBytes(wff);
  ASSERT_EQ(bytes.size(), 1028u);
  // The length 18 is passed because the literal holds zero bytes; without it the string would end
  // at the first one. The 1010 zeros checked next make up the rest of the 1028 bytes.
  EXPECT_EQ(bytes.substr(0, 18), std::string("\x01\x00\x02\x00\x44\xAC\x00\x00\x10\xB1\x02\x00\x04\x00\x10\x00\x00\x00", 18));
  EXPECT_EQ(bytes.substr(18), std::string(1010, '\0'));

  // With the file gone but the settings still in the section, a second load must take the path
  // from the section and leave the file missing.
  ASSERT_EQ(remove(wff.c_str()), 0);
  LExportSettings again(kOutputNone, nullptr);
  again.SetTypeAndLoad(kOutputXvid, u"Fresh");
  EXPECT_FALSE(Exists(wff));
  EXPECT_EQ(U8(again.xvidWaveFormatPath), wff);

  LExportSettings avi(kOutputNone, nullptr);
  avi.SetTypeAndLoad(kOutputAvi, u"AviFresh");
  EXPECT_EQ(Setting(u"AviFresh", u"AVI_DirectShow_EncoderMoniker"), "");
  EXPECT_EQ(Setting(u"AviFresh", u"AVI_DirectShow_WaveFileFormatPath"), UserData() + "/AviFresh_AVI.wff");
  // AVI records a path in the same way as Xvid, but its first load creates no file there.
  EXPECT_FALSE(Exists(UserData() + "/AviFresh_AVI.wff"));
}

// The section takes "yes" as true, while a preset file takes it as false. Codec 2 goes the other
// way: the section turns it into 0 and the preset keeps it.
TEST_F(ExportSettingsPersistence, EachStoreReadsFlagsItsOwnWay) {
  const std::u16string folder = data_.Path();
  WriteSettingString(u"Flags", u"EditOutput_ResizeKeepRatio", u"yes");
  WriteSettingString(u"Flags", u"WindowsMedia_VideoCodec", u"2");
  LExportSettings section(kOutputNone, nullptr);
  section.SetTypeAndLoad(kOutputWindowsMedia, u"Flags");
  EXPECT_TRUE(section.resizeKeepRatio);
  EXPECT_EQ(section.wmVideoCodec, 0);  // screen video is not kept

  LDatParamFile file;
  ASSERT_TRUE(OpenDatParamFile(folder.c_str(), &file, u"p"));
  file.SetString(u"EditOutput_Resize", u"yes");
  file.SetString(u"WindowsMedia_VideoCodec", u"2");
  LExportSettings preset(kOutputNone, nullptr);
  // Starts as true, so the false expected below must have been set by the load and not left over.
  preset.resize = true;
  preset.LoadFromPreset(kOutputWindowsMedia, file);
  EXPECT_FALSE(preset.resize);
  EXPECT_EQ(preset.wmVideoCodec, 2);

  // Keep-ratio is left out of presets and loads switched on.
  LExportSettings off(kOutputMp4, nullptr);
  off.resizeKeepRatio = false;
  LDatParamFile saved;
  ASSERT_TRUE(OpenDatParamFile(folder.c_str(), &saved, u"q"));
  off.SaveToPreset(&saved);
  EXPECT_EQ(saved.Find(u"EditOutput_ResizeKeepRatio"), nullptr);
  LExportSettings loaded(kOutputNone, nullptr);
  // Switched off on the loading side as well, so the true at the end can only come from
  // LoadFromPreset, as the file has no such key.
  loaded.resizeKeepRatio = false;
  loaded.LoadFromPreset(kOutputMp4, saved);
  EXPECT_TRUE(loaded.resizeKeepRatio);
}

TEST_F(ExportSettingsPersistence, PresetsCarryProfilesAndHoldValuesToLimits) {
  const std::u16string folder = data_.Path();
  // The store says 0 and the file says 3, so reading 3 shows that the profile comes from the
  // preset file.
  WriteSettingInt(u"VideoOutput", u"DIVX_Profile", 0);
  LDatParamFile file;
  ASSERT_TRUE(OpenDatParamFile(folder.c_str(), &file, u"divx"));
  file.SetString(u"DIVX_Profile", u"3");
  file.SetString(u"DIVX_AudioBitrate", u"320");
  // A width of 0 is raised to 16, and a frame rate that is no number falls back to 30.0.
  file.SetString(u"EditOutput_Width", u"0");
  file.SetString(u"EditOutput_Framerate", u"garbage");
  // This is 2 to the power 32, one more than 32 unsigned bits can hold; a narrower read could not
  // return it.
  file.SetString(u"M2TS_PTSOffset", u"4294967296");
  LExportSettings s(kOutputNone, nullptr);
  s.LoadFromPreset(kOutputDivx, file);
  EXPECT_EQ(s.divxProfile, 3);
  EXPECT_EQ(s.divxAudioBitrate, 320);
  EXPECT_EQ(s.width, 16);
  EXPECT_EQ(s.frameRate, 30.0);
  LExportSettings bd(kOutputNone, nullptr);
  // The same file serves a second type, which picks its own key out of it.
  bd.LoadFromPreset(kOutputBluRay, file);
  EXPECT_EQ(bd.m2tsPtsOffset, 4294967296);  // presets keep all 64 bits
}

TEST_F(ExportSettingsPersistence, PortablePresets) {
  // The files must exist before LoadExportPreset is asked for them by device name. One is expected
  // for each row of the device table.
  ASSERT_TRUE(CreatePortablePresets());
  const std::string folder = UserData() + "/PortablePresets";
  EXPECT_EQ(FolderNames(folder).size(), static_cast<size_t>(kDeviceRowCount));
  // Plain text files: nothing hides the user's values.
  std::string psp = ReadBytes(folder + "/SonyPSP.dat");
  EXPECT_NE(psp.find("MP4_PSPMuxer=1"), std::string::npos) << psp;

  std::u16string presets = U16(folder);
  LExportSettings s(kOutputNone, nullptr);
  ASSERT_TRUE(LoadExportPreset(presets.c_str(), u"SonyPSP", &s));
  EXPECT_EQ(s.outputType, kOutputMp4);
  EXPECT_TRUE(s.mp4PspMuxer);
  EXPECT_EQ(s.videoCodec, kCodecMpeg4);
  EXPECT_EQ(s.width, 480);
  EXPECT_EQ(s.height, 272);
  EXPECT_TRUE(s.forceFixedFrameRate);
  // A tolerance is used because this rate, unlike 12.5, has no exact binary form.
  EXPECT_NEAR(s.frameRate, 29.97003, 1e-9);
  EXPECT_FALSE(s.video.useQualityScale);
  EXPECT_EQ(s.audio.bitrate, 64);

  LExportSettings iphone(kOutputNone, nullptr);
  // This device has a bit rate and a separate peak, 1666 and 2500, with the quality scale off so
  // that they count.
  ASSERT_TRUE(LoadExportPreset(presets.c_str(), u"AppleiPhone3G", &iphone));
  EXPECT_FALSE(iphone.video.useQualityScale);
  EXPECT_EQ(iphone.video.bitrate, 1666);
  EXPECT_EQ(iphone.video.maxBitrate, 2500);
  EXPECT_TRUE(iphone.resize);
  EXPECT_TRUE(iphone.changeFrameRate);
  EXPECT_EQ(iphone.width, 640);

  // An unknown name is reported by the return value, though the object passed in already holds
  // settings from an earlier load.
  EXPECT_FALSE(LoadExportPreset(presets.c_str(), u"NoSuchDevice", &s));
}

}  // namespace
