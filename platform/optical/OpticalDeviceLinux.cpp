// The system's drive set: block devices /dev/sr0 to /dev/sr15 that exist,
// each command sent with the SG_IO ioctl.
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/optical/OpticalDevice.h"

namespace {

constexpr int32_t kMaxDrives = 16;
// The kernel cannot break off a pass-through command, so no command may
// hold a thread longer than this, whatever time limit it asks for.
constexpr uint32_t kLongestCommandSeconds = 60;

class LSgDevice final : public LOpticalDevice {
 public:
  explicit LSgDevice(int fd) : fd_(fd) {}
  ~LSgDevice() override { close(fd_); }

  void Execute(LScsiCommand* command) override {
    uint8_t sense[32] = {};
    sg_io_hdr_t header = {};
    header.interface_id = 'S';
    header.cmd_len = command->cdbLength;
    header.cmdp = command->cdb;
    header.mx_sb_len = sizeof(sense);
    header.sbp = sense;
    header.dxfer_direction = command->direction == kScsiDataIn    ? SG_DXFER_FROM_DEV
                             : command->direction == kScsiDataOut ? SG_DXFER_TO_DEV
                                                                  : SG_DXFER_NONE;
    header.dxferp = command->data;
    header.dxfer_len = command->dataLength;
    uint32_t seconds = command->timeoutSeconds == 0 || command->timeoutSeconds > kLongestCommandSeconds
                           ? kLongestCommandSeconds
                           : command->timeoutSeconds;
    header.timeout = seconds * 1000;
    if (ioctl(fd_, SG_IO, &header) < 0 || (header.host_status != 0 && header.status == 0)) {
      command->SetNotReady(4, 1);
      return;
    }
    command->status = header.status;
    command->senseKey = command->asc = command->ascq = 0;
    if (header.sb_len_wr >= 14) {
      command->senseKey = sense[2] & 0x0F;
      command->asc = sense[12];
      command->ascq = sense[13];
    }
  }

 private:
  int fd_;
};

bool DevicePath(int32_t index, char* out, size_t capacity) {
  int n = snprintf(out, capacity, "/dev/sr%d", index);
  return n > 0 && static_cast<size_t>(n) < capacity;
}

// The drives that exist, in number order; counted anew on every call, as a
// USB drive may come and go.
int32_t ListedDrive(int32_t wanted) {
  int32_t seen = 0;
  for (int32_t i = 0; i < kMaxDrives; ++i) {
    char path[32];
    struct stat info;
    if (!DevicePath(i, path, sizeof(path)) || stat(path, &info) != 0 || !S_ISBLK(info.st_mode)) continue;
    if (seen == wanted) return i;
    ++seen;
  }
  return wanted < 0 ? seen : -1;
}

// The folder /proc/self/mounts shows the device mounted on, if any.
bool MountPoint(const char* device, char* out, size_t capacity) {
  FILE* mounts = fopen("/proc/self/mounts", "re");
  if (!mounts) return false;
  char line[1024];
  bool found = false;
  size_t deviceLength = strlen(device);
  while (!found && fgets(line, sizeof(line), mounts)) {
    if (strncmp(line, device, deviceLength) != 0 || line[deviceLength] != ' ') continue;
    const char* folder = line + deviceLength + 1;
    size_t n = strcspn(folder, " ");
    // Octal escapes mark unusual names; such a mount is left as not mounted.
    if (n + 1 <= capacity && !memchr(folder, '\\', n)) {
      memcpy(out, folder, n);
      out[n] = 0;
      found = true;
    }
  }
  fclose(mounts);
  return found;
}

class LSystemDriveSet final : public LOpticalDriveSet {
 public:
  int32_t Count() override { return ListedDrive(-1); }

  bool Root(int32_t index, char* out, size_t capacity) override {
    char device[32];
    int32_t number = index >= 0 ? ListedDrive(index) : -1;
    if (number < 0 || !DevicePath(number, device, sizeof(device))) return false;
    if (MountPoint(device, out, capacity)) return true;
    if (strlen(device) + 1 > capacity) return false;
    strcpy(out, device);
    return true;
  }

  LOpticalDevice* Open(int32_t index) override {
    char device[32];
    int32_t number = index >= 0 ? ListedDrive(index) : -1;
    if (number < 0 || !DevicePath(number, device, sizeof(device))) return nullptr;
    int fd = open(device, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return new LSgDevice(fd);
  }
};

LSystemDriveSet g_systemDrives;
std::atomic<LOpticalDriveSet*> g_installed{nullptr};

}  // namespace

void SetOpticalDriveSet(LOpticalDriveSet* set) { g_installed.store(set); }

LOpticalDriveSet* GetOpticalDriveSet() {
  LOpticalDriveSet* set = g_installed.load();
  return set ? set : &g_systemDrives;
}
