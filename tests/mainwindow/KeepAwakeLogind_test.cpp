// The keep-awake lock against a mock logind (python3-dbusmock) on a bus of
// the test's own: the inhibitor is taken at the first export start and
// released only after the last export ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <string>

#include "ScratchFolder.h"
#include "Xvfb.h"
#include "mainwindow/KeepAwake.h"
#include "platform/MessageQueue.h"

namespace {

// The "sleep:idle" inhibitors logind lists now; -1 when it cannot be asked.
int SleepIdleInhibitors() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return -1;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int count = -1;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "ListInhibitors", &error, &reply, "") >= 0 &&
      sd_bus_message_enter_container(reply, 'a', "(ssssuu)") >= 0) {
    count = 0;
    const char *what, *who, *why, *mode;
    uint32_t uid, pid;
    while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0) {
      if (std::string(what) == "sleep:idle" && std::string(who) == "Roduvido") ++count;
    }
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return count;
}

// Waits, with a guard that only ends a failing test, until the count is
// the one wanted (the mock drops an inhibitor when it sees the pipe close).
bool InhibitorsBecome(int wanted) {
  for (int round = 0; round < 500; ++round) {
    if (SleepIdleInhibitors() == wanted) return true;
    PlatformMsgWaitForHandles(nullptr, 0, 10);
  }
  return SleepIdleInhibitors() == wanted;
}

class MockLogind {
 public:
  MockLogind() {
    struct stat info;
    if (stat("/usr/lib/python3/dist-packages/dbusmock/templates/logind.py", &info) != 0) return;
    const std::string socket = folder_.Native("bus");
    const std::string address = "unix:path=" + socket;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    daemon_ = xvfb_test::SpawnTool({"dbus-daemon", "--session", "--nofork", "--address=" + address}, "", -1, true);
    for (int round = 0; round < 500 && stat(socket.c_str(), &info) != 0; ++round)
      PlatformMsgWaitForHandles(nullptr, 0, 10);
    mock_ = xvfb_test::SpawnTool({"/usr/bin/python3", "-m", "dbusmock", "--template", "logind"}, "", -1, true);
    ready_ = daemon_ > 0 && mock_ > 0 && InhibitorsBecome(0);
  }
  ~MockLogind() {
    for (pid_t pid : {mock_, daemon_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      xvfb_test::WaitTool(pid);
    }
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  bool Ready() const { return ready_; }

 private:
  ScratchFolder folder_;
  pid_t daemon_ = -1;
  pid_t mock_ = -1;
  bool ready_ = false;
};

TEST(KeepAwakeLogind, TheInhibitorLastsFromTheFirstExportToTheLast) {
  MockLogind logind;
  if (!logind.Ready()) GTEST_SKIP() << "python3-dbusmock or dbus-daemon is not installed";
  LKeepAwake awake;
  awake.SetRunning(1);  // the first export starts
  EXPECT_TRUE(InhibitorsBecome(1));
  awake.SetRunning(2);  // a second one
  awake.SetRunning(1);  // the first ends: the second still needs the machine
  EXPECT_EQ(SleepIdleInhibitors(), 1);
  awake.SetRunning(0);
  EXPECT_TRUE(InhibitorsBecome(0));
}

TEST(KeepAwakeLogind, WithoutLogindNothingIsHeldAndNothingFails) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/roduvido-test-bus", 1);
  LKeepAwake awake;
  awake.SetRunning(1);
  awake.SetRunning(0);
  EXPECT_EQ(awake.Running(), 0);
  EXPECT_FALSE(awake.Held());
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
