#pragma once
// The sound output on a sound device of the system, through its sound library (ALSA): the
// device is opened for each sound, the samples are written to it as the WAVE file gives them
// (the library converts what the device cannot take), and it is closed when the sound has
// played or is stopped. Asynchronous sounds are written by a thread of their own, which checks
// between periods of the device whether it is to stop; Stop waits for it.

#include "platform/rtl/SoundOutput.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class TSoundDevice : public TSoundService {
public:
    // `device`: the name the system's sound configuration gives the output ("default").
    explicit TSoundDevice(std::string device = "default");
    // Stops the sound that is playing.
    ~TSoundDevice() override;
    TSoundDevice(const TSoundDevice&) = delete;
    TSoundDevice& operator=(const TSoundDevice&) = delete;

    bool Play(std::string_view waveFile, const TSoundOptions& options) override;
    void Stop() override;
    bool Playing() const override;
    const std::string& Device() const noexcept { return device_; }

private:
    // Asks the writing thread to stop and waits for it; the caller holds controlLock_.
    void StopWriter();

    std::string device_;
    // Play and Stop one at a time.
    std::mutex controlLock_;
    // playing_ and session_, and the end of a sound.
    mutable std::mutex stateLock_;
    std::condition_variable ended_;
    bool playing_ = false;
    uint64_t session_ = 0;
    std::atomic<bool> stopRequested_{false};
    std::thread writer_;
};
