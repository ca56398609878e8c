// A simulated CD drive for tests: programmable TOC replies and CD Read
// feature, sectors of a known pattern, a TEST UNIT READY that never answers,
// and a disc taken out after some reads. Install it with
// SetOpticalDriveSet(&drive) and remove it with SetOpticalDriveSet(nullptr).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/optical/OpticalDevice.h"

class LSimulatedOpticalDrive final : public LOpticalDriveSet {
 public:
  // What the drive is and holds (set before the code under test runs).
  bool present = true;
  std::string root = "/media/cdrom";
  bool cdReadFeature = false;
  std::vector<uint8_t> plainToc;  // the READ TOC format 0 reply
  std::vector<uint8_t> fullToc;   // the format 2 reply
  bool silentTestUnitReady = false;
  int32_t readsBeforeRemoval = -1;  // -1: the disc stays

  // What happened.
  std::vector<uint8_t> opcodes;
  int32_t readsInFlight = 0;
  int32_t mostReadsInFlight = 0;
  int32_t sectorsRead = 0;

  static constexpr uint32_t kSectorBytes = 2352;

  // The bytes of a sector: a pattern that differs from sector to sector.
  static void SectorBytes(int32_t lba, uint8_t* out) {
    uint32_t x = static_cast<uint32_t>(lba) * 2654435761u + 12345u;
    for (uint32_t i = 0; i < kSectorBytes; ++i) {
      x = x * 1103515245u + 12345u;
      out[i] = static_cast<uint8_t>(x >> 16);
    }
  }

  // A plain (format 0) TOC reply: descriptors at the addresses given, the
  // last being the lead-out; a data track where dataTrack says so.
  static std::vector<uint8_t> PlainTocReply(const std::vector<int32_t>& addresses, int32_t dataTrack = 0) {
    size_t length = 2 + 8 * addresses.size();
    std::vector<uint8_t> reply = {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 1,
                                  static_cast<uint8_t>(addresses.size() - 1)};
    for (size_t i = 0; i < addresses.size(); ++i) {
      bool leadOut = i + 1 == addresses.size();
      uint8_t control = static_cast<int32_t>(i + 1) == dataTrack ? 0x14 : 0x10;
      uint32_t a = static_cast<uint32_t>(addresses[i]);
      reply.insert(reply.end(), {0, control, static_cast<uint8_t>(leadOut ? 0xAA : i + 1), 0,
                                 static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16),
                                 static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a)});
    }
    return reply;
  }

  // One full-TOC (format 2) descriptor of a session, POINT and sector.
  static void AddFullTocDescriptor(std::vector<uint8_t>* reply, uint8_t session, uint8_t control, uint8_t point,
                                   int32_t sector) {
    int32_t msf = sector + 150;
    reply->insert(reply->end(), {session, control, 0, point, 0, 0, 0, 0, static_cast<uint8_t>(msf / 4500),
                                 static_cast<uint8_t>(msf / 75 % 60), static_cast<uint8_t>(msf % 75)});
  }
  // Sets the length field of a full-TOC reply once its descriptors are in.
  static void FinishFullToc(std::vector<uint8_t>* reply) {
    size_t length = reply->size() - 2;
    (*reply)[0] = static_cast<uint8_t>(length >> 8);
    (*reply)[1] = static_cast<uint8_t>(length);
  }

  int32_t Count() override { return present ? 1 : 0; }

  bool Root(int32_t index, char* out, size_t capacity) override {
    if (!present || index != 0 || root.size() + 1 > capacity) return false;
    memcpy(out, root.c_str(), root.size() + 1);
    return true;
  }

  LOpticalDevice* Open(int32_t index) override { return present && index == 0 ? new Device(this) : nullptr; }

 private:
  class Device final : public LOpticalDevice {
   public:
    explicit Device(LSimulatedOpticalDrive* drive) : drive_(drive) {}

    void Execute(LScsiCommand* c) override {
      std::unique_lock<std::mutex> lock(drive_->mutex_);
      drive_->opcodes.push_back(c->cdb[0]);
      c->status = c->senseKey = c->asc = c->ascq = 0;
      if (drive_->readsBeforeRemoval == 0) {
        c->SetNotReady(0x3A, 0);
        return;
      }
      switch (c->cdb[0]) {
        case 0x00:  // TEST UNIT READY
          if (drive_->silentTestUnitReady) {
            drive_->wake_.wait(lock, [this] { return aborted_; });
            aborted_ = false;
            c->SetNotReady(4, 1);
          }
          return;
        case 0x43: {  // READ TOC/PMA/ATIP
          const std::vector<uint8_t>& reply = (c->cdb[2] & 0x0F) == 2 ? drive_->fullToc : drive_->plainToc;
          if (reply.empty()) {
            c->status = kScsiCheckCondition;
            c->senseKey = 5;
            c->asc = 0x24;
            return;
          }
          memcpy(c->data, reply.data(), std::min<size_t>(reply.size(), c->dataLength));
          return;
        }
        case 0x46: {  // GET CONFIGURATION
          uint16_t feature = static_cast<uint16_t>(c->cdb[2] << 8 | c->cdb[3]);
          uint8_t reply[16] = {0, 0, 0, 4, 0, 0, 0, 8};
          if (drive_->cdReadFeature && feature <= 0x1E) {
            reply[3] = 12;
            reply[8] = 0;
            reply[9] = 0x1E;
          }
          memcpy(c->data, reply, std::min<size_t>(sizeof(reply), c->dataLength));
          return;
        }
        case 0xBE: {  // READ CD
          int32_t lba = static_cast<int32_t>(static_cast<uint32_t>(c->cdb[2]) << 24 | c->cdb[3] << 16 |
                                             c->cdb[4] << 8 | c->cdb[5]);
          uint32_t count = c->cdb[8];
          if (drive_->readsBeforeRemoval > 0) --drive_->readsBeforeRemoval;
          ++drive_->readsInFlight;
          drive_->mostReadsInFlight = std::max(drive_->mostReadsInFlight, drive_->readsInFlight);
          lock.unlock();
          for (uint32_t i = 0; i < count && (i + 1) * kSectorBytes <= c->dataLength; ++i)
            SectorBytes(lba + static_cast<int32_t>(i), c->data + i * kSectorBytes);
          lock.lock();
          drive_->sectorsRead += static_cast<int32_t>(count);
          --drive_->readsInFlight;
          return;
        }
        default:
          return;
      }
    }

    void Abort() override {
      std::lock_guard<std::mutex> lock(drive_->mutex_);
      aborted_ = true;
      drive_->wake_.notify_all();
    }

   private:
    LSimulatedOpticalDrive* drive_;
    bool aborted_ = false;
  };

  std::mutex mutex_;
  std::condition_variable wake_;
};
