/*
 * Keeps one installed sound service behind a mutex and sends playing and stopping to it. The
 * installed pointer starts as the program's shared device output. Each call takes a copy of the
 * pointer under the lock and then works with that copy after the lock is released, so a service
 * that is replaced meanwhile lives until the call ends.
 */
#include "platform/rtl/SoundOutput.h"

#include "platform/rtl/SoundDevice.h"

#include <mutex>
#include <utility>

namespace {

std::mutex serviceLock;

std::shared_ptr<TSoundService>& InstalledService()
{
    static std::shared_ptr<TSoundService> service = DeviceSoundService();
    return service;
}

}  // namespace

std::shared_ptr<TSoundService> DeviceSoundService()
{
    static const std::shared_ptr<TSoundService> device = std::make_shared<TSoundDevice>();
    return device;
}

void SetSoundService(std::shared_ptr<TSoundService> service)
{
    std::shared_ptr<TSoundService> previous;
    {
        std::lock_guard guard(serviceLock);
        previous = std::exchange(InstalledService(), std::move(service));
    }
    // The old service is stopped outside the lock, and only when it is not the one installed now,
    // so installing the same service again leaves its sound playing.
    if (previous != nullptr && previous != SoundService()) {
        previous->Stop();
    }
}

std::shared_ptr<TSoundService> SoundService()
{
    std::lock_guard guard(serviceLock);
    return InstalledService();
}

bool SoundServiceAvailable()
{
    return SoundService() != nullptr;
}

bool PlayWaveData(std::string_view waveFile, const TSoundOptions& options)
{
    const std::shared_ptr<TSoundService> service = SoundService();
    return service != nullptr && service->Play(waveFile, options);
}

void StopSound()
{
    if (const std::shared_ptr<TSoundService> service = SoundService()) {
        service->Stop();
    }
}
