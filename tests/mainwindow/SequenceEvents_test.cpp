/*
 * Drives OnSequenceEvent with the codes the panels send and checks the outcome through the
 * recording doubles. An event carries a code and two 64-bit values, which may be plain numbers,
 * clip handles or addresses to write an answer to, depending on the code. Most tests look at the
 * logged calls or queries; others look at the window's fields, the written answer or the stored
 * setting. A fresh world for each routed code keeps one event from hiding the effect of another.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MainWindowDoubles.h"
#include "base/system/SettingsAccess.h"
#include "mainwindow/SettingsAccessors.h"

namespace {

using Calls = std::vector<std::string>;

// Every event code the panels send.
const int32_t kEventCodes[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59,
    60, 63, 65, 75, 76, 77, 78, 79, 80, 82, 83, 84, 87, 88, 89, 90, 91, 95, 96, 97, 101, 102, 103, 104, 105, 106,
    107, 108, 109, 110, 111, 115, 116, 117, 118, 119, 201, 202, 203, 204, 205, 300, 301, 302, 303, 304, 305, 307,
    308, 400, 401, 500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 994, 995, 996, 998, 1000, 1002, 1003,
    1004, 1005, 1008, 1009, 1010, 1011, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1023, 1024, 1025,
    1026, 1027, 1028, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043, 1044,
    1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062,
    1063, 1064, 1066, 1067, 1068, 1069, 1070, 1071, 1072, 1080, 1081, 1082, 1090, 1091, 1101, 1102, 1103, 2001,
    2002, 2004, 2005, 2006, 2007, 2010, 2011, 2015, 2018, 2100, 2113, 2152, 2153, 2154, 2567, 2568, 2900, 3000,
    3001, 3300, 4001, 4002, 4004, 4007, 4008, 4009, 4010, 4011, 4012, 4013, 4014, 4016, 4017, 4018, 4019, 4020,
    4021, 4022, 4023, 4024, 4025, 4026, 4027, 4029, 4030, 4031, 4032, 4033, 4034, 4035, 4036, 4038, 4042, 4043,
    4044, 4045, 4046, 4047, 4048, 4049, 4051, 4053, 4064, 4065, 4066, 4067, 4068, 4071, 4072, 4077, 4078, 4079,
    4080, 4081, 4082, 4083, 4084, 4085, 4086, 4087, 4088, 4089, 4090, 4092, 4094, 4096, 4097, 4098, 4101, 4102,
    4103, 4105, 4106, 4114, 4115, 4116, 4117, 4122, 4123, 4124, 4125, 4126, 4127, 4130, 4131, 4132, 4140, 4141,
    4142, 4143, 4144, 4145, 4146, 4150, 4200, 4201, 4202, 4203, 4204, 4205, 4206, 4207, 4208, 4211, 4212, 4213,
    4215, 4216, 4219, 4220, 4300, 4301, 4302, 4303, 4390, 4400, 4401, 4402, 4403, 4406, 4408, 4409, 4410, 4411,
    4412, 4413, 4414, 4415, 4416, 4417, 4419, 4420, 4421, 4423, 4424, 4425, 4426, 4427, 4428, 4429, 4430, 4432,
    4435, 4501, 4502, 4503, 4504, 4505, 4603, 4604, 4605, 4609, 4700, 4703, 4704, 4705, 4706, 4707, 4800, 4801,
    4802, 4803, 4804, 4880, 4950, 4951, 4952, 4953, 4954, 4956, 5000, 5100, 5101, 9000};

// The codes whose action is the main window's own state (no outside call).
bool ChangesOnlyTheWindow(int32_t code) { return code == 38 || code == 50 || code == 51 || code == 4048 || code == 5101; }

TEST(SequenceEvents, EveryCodeReachesAnAction) {
  for (int32_t code : kEventCodes) {
    MainWindowWorld world;
    // Some codes write through their arguments, so both must point to real memory.
    int64_t answer[4] = {};
    int64_t second[4] = {};
    // Codes that take the first value as a clip handle act only on clips of the project, so the
    // address has to pass for one as well.
    world.commands.projectClip = reinterpret_cast<int64_t>(answer);
    world.window->OnSequenceEvent(code, reinterpret_cast<int64_t>(answer), reinterpret_cast<int64_t>(second));
    // A call, a query or a question to the doubles each counts as a sign that the code was
    // handled.
    bool acted = !world.commands.calls.empty() || !world.commands.queries.empty() || world.commands.asked > 0;
    if (ChangesOnlyTheWindow(code)) {
      // These codes leave no trace in the doubles, so the window's own fields are read instead;
      // 4048 shows itself by writing to answer.
      acted = world.window->guideDragged || world.window->guideTarget != 0 || answer[0] != 0;
      // These two are judged by cleared state: no guide target and a window that is not hidden.
      if (code == 51 || code == 5101) acted = world.window->guideTarget == 0 && !world.window->windowHidden;
    }
    EXPECT_TRUE(acted) << "event " << code;
  }
}

TEST(SequenceEvents, UnknownCodesDoNothing) {
  MainWindowWorld world;
  // The values 1 and 2 are no usable addresses, so a code wrongly routed to an action that writes
  // an answer would not pass unnoticed. The codes 27 and 40 are gaps inside the known list.
  for (int32_t code : {0, 27, 40, 999, 4999, 8000}) world.window->OnSequenceEvent(code, 1, 2);
  EXPECT_TRUE(world.commands.calls.empty());
}

struct EventCase {
  int32_t code;
  int64_t first;
  int64_t second;
  // The expected lines in order, in the format of RecordingCommands. MAIN stands for the window's
  // address, known only at run time.
  Calls calls;
};

class SequenceEventRouteTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(SequenceEventRouteTest, RunsTheHandlersWithTheirArguments) {
  const EventCase& c = GetParam();
  MainWindowWorld world;
  world.window->OnSequenceEvent(c.code, c.first, c.second);
  Calls expected = c.calls;
  // Replaces the first MAIN of each line, so "OnClipThumbnailChanged(MAIN,9)" ends up with the
  // address as a decimal number, the form in which the double logs it.
  for (auto& line : expected) {
    auto at = line.find("MAIN");
    if (at != std::string::npos) {
      line.replace(at, 4, std::to_string(reinterpret_cast<int64_t>(world.window.get())));
    }
  }
  // Compares the whole list, so an extra call or a changed order fails too.
  EXPECT_EQ(world.commands.calls, expected);
}

// Several codes share one handler: 24 and 25 both end an edge drag with a leading 0, while 5
// finishes one with a leading 1. Code 4302 must push the undo step before it adds the clip, or the
// step would already contain the change.
INSTANTIATE_TEST_SUITE_P(
    Codes, SequenceEventRouteTest,
    ::testing::Values(EventCase{7, 11, 0, {"ToggleTrackShown(11)"}}, EventCase{37, 11, 0, {"ToggleTrackShown(11)"}},
                      EventCase{5, 3, 4, {"FinishClipEdgeDrag(1,3,4)"}},
                      EventCase{24, 3, 4, {"EndClipEdgeDrag(0,3,4)"}}, EventCase{25, 3, 4, {"EndClipEdgeDrag(0,3,4)"}},
                      EventCase{1019, 0, 0, {"UpdateToolbarStates()"}}, EventCase{1034, 0, 0, {"UpdateToolbarStates()"}},
                      EventCase{1058, 0, 0, {"PreviewSelectedClip()"}}, EventCase{4092, 0, 0, {"PreviewSelectedClip()"}},
                      EventCase{4423, 0, 9, {"OnClipThumbnailChanged(MAIN,9)"}},
                      EventCase{4208, 0, 0, {"SetEffectPanelCaption(0,1,1)|Effect"}},
                      EventCase{4302, 6, 0, {"PushUndo()|Add Text Clip", "AddTextClip(6)|Title Text"}},
                      EventCase{1056, 0, 0, {"OnCommand2551()", "UnloadClipPreview()", "UpdatePreviewStatus()"}},
                      EventCase{4132, 0, 0, {"ShowSequenceHint()|Place a video clip on the timeline to use Auto Split."}}));

TEST(SequenceEvents, SequenceQuestionAnswersZeroOnlyForTheSequenceAndEmptyClips) {
  MainWindowWorld world;
  for (auto [handle, expected] : std::vector<std::pair<int64_t, uint8_t>>{
           {world.commands.currentSequence, 0}, {world.commands.emptyClip, 0}, {world.commands.projectClip, 1}, {777, 1}}) {
    // Starts at 9, which is neither answer, so an event that writes nothing is caught. The answer
    // is a single byte.
    uint8_t answer = 9;
    world.window->OnSequenceEvent(1033, reinterpret_cast<int64_t>(&answer), handle);
    EXPECT_EQ(answer, expected) << handle;
  }
}

TEST(SequenceEvents, NullAnswerPointerSkipsTheAction) {
  MainWindowWorld world;
  for (int32_t code : {4, 63, 109, 308, 2004, 2005, 4096, 4125, 4211, 4220, 4390, 4406, 9000}) {
    world.window->OnSequenceEvent(code, 0, 0);
  }
  EXPECT_TRUE(world.commands.calls.empty());
  EXPECT_TRUE(world.commands.queries.empty());
  // This code has its pointer in the second value, so a first value of 5 must not make it act.
  world.window->OnSequenceEvent(4804, 5, 0);
  EXPECT_TRUE(world.commands.queries.empty());
}

TEST(SequenceEvents, AnswersGoThroughThePointer) {
  MainWindowWorld world;
  world.commands.answers["BinViewValue"] = 3;
  // Too large for 32 bits, so an answer cut to half its width would fail. The view below is a
  // 32-bit answer, and each variable must match the width its code writes.
  world.commands.answers["ClipPreviewTime"] = 123456789012LL;
  int32_t view = 0;
  int64_t time = 0;
  int64_t self = 0;
  world.window->OnSequenceEvent(4125, reinterpret_cast<int64_t>(&view), 0);
  world.window->OnSequenceEvent(4211, reinterpret_cast<int64_t>(&time), 0);
  // Answers with the address of the window itself and needs no prepared value.
  world.window->OnSequenceEvent(4048, reinterpret_cast<int64_t>(&self), 0);
  EXPECT_EQ(view, 3);
  EXPECT_EQ(time, 123456789012LL);
  EXPECT_EQ(self, reinterpret_cast<int64_t>(world.window.get()));
}

TEST(SequenceEvents, NarrationMenuHoldsItsThreeCommands) {
  MainWindowWorld world;
  // The handle 42 is not the doubles' project clip, yet it is kept: this event stores it without
  // asking.
  world.window->OnSequenceEvent(96, 42, 0);
  EXPECT_EQ(world.window->narrationClip, 42);
  EXPECT_EQ(world.window->narrationMenu[0], 3007);
  EXPECT_EQ(world.window->narrationMenu[1], 3008);
  EXPECT_EQ(world.window->narrationMenu[2], 3009);
}

TEST(SequenceEvents, ClipHandlesOutsideTheProjectAreSkipped) {
  MainWindowWorld world;
  // 777 is not the project clip, so neither code may act on it.
  world.window->OnSequenceEvent(4, 777, 0);
  world.window->OnSequenceEvent(1013, 777, 0);
  EXPECT_TRUE(world.commands.calls.empty());
  world.window->OnSequenceEvent(4, world.commands.projectClip, 0);
  // The clip is selected before its volume is changed.
  EXPECT_EQ(world.commands.calls, (Calls{"SelectSequenceClip(502)", "ChangeClipVolume(502)"}));
}

TEST(SequenceEvents, MutedVolumeIsStoredAsSilence) {
  MainWindowWorld world;
  struct VolumeCase {
    int64_t requested;
    int32_t stored;
  };
  // Requests are limited to -127 through 127: -200 is stored as -127 and 300 as 127, while -126
  // and 0 pass unchanged.
  for (VolumeCase c : {VolumeCase{-127, -127}, VolumeCase{-200, -127}, VolumeCase{-126, -126}, VolumeCase{0, 0},
                       VolumeCase{127, 127}, VolumeCase{300, 127}}) {
    world.window->OnSequenceEvent(4098, c.requested, 0);
    // The fallback 999 lies outside the range, so a value that was never stored cannot pass for a
    // valid one.
    EXPECT_EQ(ReadSettingIntOrDefault(u"Player", u"Volume", 999), c.stored) << c.requested;
  }
}

}  // namespace
