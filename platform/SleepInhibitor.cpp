/*
 * Asks logind over the system bus for an inhibitor lock, which lasts as long as its descriptor is
 * open. The caller holds that descriptor and hands it back to release the lock.
 */
#include "platform/SleepInhibitor.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <fcntl.h>

int PlatformTakeSleepInhibitor(const char* why) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return -1;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // Stays -1 unless the call, the read and the duplication all succeed; the clean-up below runs in
  // every case.
  int lock = -1;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "Inhibit", &error, &reply, "ssss", "sleep:idle", "Roduvido", why, "block") >= 0) {
    int fd = -1;
    // The reply's descriptor belongs to the message: keep a duplicate.
    if (sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0) lock = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return lock;
}

void PlatformReleaseSleepInhibitor(int lock) {
  if (lock >= 0) close(lock);
}
