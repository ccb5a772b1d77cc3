#include "platform/recorder/DriveBuffer.h"

#include <algorithm>

namespace Platform {

namespace {
double Rate(uint32_t speedKBs) { return speedKBs * 1000.0 / 1e9; }   // KB/s of the drive world are 1000 bytes
} // namespace

DriveBuffer::DriveBuffer(uint32_t capacityBytes, uint32_t speedKBs)
    : capacity_(std::max<uint32_t>(capacityBytes, 2048)), bytesPerNs_(Rate(speedKBs)) {}

void DriveBuffer::Advance(std::chrono::nanoseconds now) {
    if (now <= last_) return;
    const double drained = static_cast<double>((now - last_).count()) * bytesPerNs_;
    if (streaming_ && drained >= fill_) ranDry_ = true;
    fill_ = std::max(0.0, fill_ - drained);
    last_ = now;
}

void DriveBuffer::SetSpeed(uint32_t speedKBs, std::chrono::nanoseconds now) {
    Advance(now);
    bytesPerNs_ = Rate(std::max<uint32_t>(speedKBs, 1));
}

bool DriveBuffer::Accept(uint64_t bytes, std::chrono::nanoseconds now) {
    if (!streaming_) last_ = now;
    Advance(now);
    const bool underrun = streaming_ && ranDry_;
    // A full buffer holds the command until there is room; the model keeps
    // the buffer full instead of waiting.
    fill_ = std::min<double>(capacity_, fill_ + static_cast<double>(bytes));
    streaming_ = true;
    ranDry_ = false;
    return underrun;
}

std::chrono::nanoseconds DriveBuffer::TimeUntilRoom(uint64_t bytes, std::chrono::nanoseconds now) {
    Advance(now);
    const double excess = fill_ + static_cast<double>(std::min<uint64_t>(bytes, capacity_)) - capacity_;
    if (excess <= 0 || bytesPerNs_ <= 0) return std::chrono::nanoseconds{0};
    return std::chrono::nanoseconds{static_cast<int64_t>(excess / bytesPerNs_)};
}

void DriveBuffer::Drain(std::chrono::nanoseconds now) {
    Advance(now);
    fill_ = 0;
    streaming_ = false;
    ranDry_ = false;
}

uint32_t DriveBuffer::Fill(std::chrono::nanoseconds now) {
    Advance(now);
    return static_cast<uint32_t>(fill_);
}

} // namespace Platform
