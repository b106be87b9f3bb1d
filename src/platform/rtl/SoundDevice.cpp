#include "platform/rtl/SoundDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace {

// The sound library writes its own complaints to the standard error; this program reports
// them in its errors instead.
void QuietLibrary(const char*, int, const char*, int, const char*, ...) {}

void SilenceLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietLibrary); });
}

snd_pcm_format_t DeviceFormat(const TWaveSound& sound)
{
    switch (sound.SampleType) {
    case TWaveSampleType::UnsignedInteger8:
        return SND_PCM_FORMAT_U8;
    case TWaveSampleType::ALaw:
        return SND_PCM_FORMAT_A_LAW;
    case TWaveSampleType::MuLaw:
        return SND_PCM_FORMAT_MU_LAW;
    case TWaveSampleType::Float:
        return sound.SampleBytes == 8 ? SND_PCM_FORMAT_FLOAT64_LE : SND_PCM_FORMAT_FLOAT_LE;
    case TWaveSampleType::SignedInteger:
        break;
    }
    // Samples narrower than their container lie in its high bits, so the container's width
    // is the format.
    switch (sound.SampleBytes) {
    case 2:
        return SND_PCM_FORMAT_S16_LE;
    case 3:
        return SND_PCM_FORMAT_S24_3LE;
    default:
        return SND_PCM_FORMAT_S32_LE;
    }
}

std::string Describe(const TWaveSound& sound)
{
    return std::to_string(sound.Channels) + (sound.Channels == 1 ? " channel" : " channels") + " of " +
           std::to_string(sound.ValidBits) + "-bit samples at " + std::to_string(sound.SamplesPerSec) + " samples a second";
}

// How long Play waits for a device that another program holds, unless told not to wait.
constexpr auto busyDeviceWait = std::chrono::seconds(5);

// Opens the device for playing; null when it is busy and the caller does not wait for it. A
// device that stays busy is reported rather than waited for without end: that would hold up
// the program (a sound server that keeps the sound card, say).
snd_pcm_t* OpenDevice(const std::string& device, bool noWait)
{
    const auto deadline = std::chrono::steady_clock::now() + busyDeviceWait;
    snd_pcm_t* pcm = nullptr;
    int result = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    while (result == -EBUSY && !noWait && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        result = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    }
    if (result == -EBUSY && noWait) {
        return nullptr;
    }
    if (result == -EBUSY) {
        throw ESoundError("The sound device \"" + device + "\" is busy: another program holds it.");
    }
    if (result < 0) {
        throw ESoundError("There is no sound device to play on: the sound output \"" + device + "\" cannot be opened (" +
                          snd_strerror(result) + ").");
    }
    // Only the opening was not to wait; the samples are written at the device's pace.
    snd_pcm_nonblock(pcm, 0);
    return pcm;
}

// Writes the samples (again and again when looping) until they are written or `stop` is set,
// then waits until the device has played them, unless stopped.
void WriteSamples(snd_pcm_t* pcm, const std::string& samples, int frameBytes, int samplesPerSec, bool loop,
                  const std::atomic<bool>& stop)
{
    snd_pcm_uframes_t bufferSize = 0;
    snd_pcm_uframes_t periodSize = 0;
    if (snd_pcm_get_params(pcm, &bufferSize, &periodSize) < 0 || periodSize == 0) {
        periodSize = 1024;
    }
    const auto frames = static_cast<snd_pcm_uframes_t>(samples.size() / static_cast<size_t>(frameBytes));
    do {
        snd_pcm_uframes_t offset = 0;
        while (offset < frames && !stop) {
            const snd_pcm_uframes_t count = std::min(periodSize, frames - offset);
            const snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data() + offset * static_cast<size_t>(frameBytes), count);
            if (written >= 0) {
                offset += static_cast<snd_pcm_uframes_t>(written);
            } else if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
                return;  // the device is gone: nothing more can be played
            }
        }
    } while (loop && !stop);
    if (stop) {
        return;
    }
    // A sound shorter than the device's start threshold has not started yet.
    if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) {
        snd_pcm_start(pcm);
    }
    // Waiting in short steps keeps the sound stoppable to its end.
    while (!stop && snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING) {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm, &delay) < 0 || delay <= 0) {
            break;
        }
        const int64_t milliseconds = std::clamp<int64_t>(static_cast<int64_t>(delay) * 1000 / samplesPerSec, 1, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

}  // namespace

TSoundDevice::TSoundDevice(std::string device) : device_(std::move(device))
{
    SilenceLibraryOnce();
}

TSoundDevice::~TSoundDevice()
{
    Stop();
}

bool TSoundDevice::Playing() const
{
    std::lock_guard guard(stateLock_);
    return playing_;
}

void TSoundDevice::StopWriter()
{
    stopRequested_ = true;
    if (writer_.joinable()) {
        writer_.join();
    }
    stopRequested_ = false;
}

void TSoundDevice::Stop()
{
    std::lock_guard control(controlLock_);
    StopWriter();
}

bool TSoundDevice::Play(std::string_view waveFile, const TSoundOptions& options)
{
    const TWaveSound sound = ReadWaveSound(waveFile);
    std::unique_lock control(controlLock_);
    if (options.NoStop && Playing()) {
        return false;
    }
    StopWriter();
    if (sound.Frames() == 0) {
        return true;
    }
    snd_pcm_t* pcm = OpenDevice(device_, options.NoWait);
    if (pcm == nullptr) {
        return false;
    }
    // Up to a tenth of a second in the device's buffer: a stop is heard at once.
    const int result = snd_pcm_set_params(pcm, DeviceFormat(sound), SND_PCM_ACCESS_RW_INTERLEAVED,
                                          static_cast<unsigned>(sound.Channels), static_cast<unsigned>(sound.SamplesPerSec),
                                          1, 100000);
    if (result < 0) {
        snd_pcm_close(pcm);
        throw ESoundError("The sound device \"" + device_ + "\" cannot play " + Describe(sound) + " (" +
                          snd_strerror(result) + ").");
    }
    uint64_t session = 0;
    {
        std::lock_guard state(stateLock_);
        playing_ = true;
        session = ++session_;
    }
    writer_ = std::thread([this, pcm, session, samples = std::string(sound.Samples), frameBytes = sound.FrameBytes(),
                           rate = sound.SamplesPerSec, loop = options.Loop] {
        WriteSamples(pcm, samples, frameBytes, rate, loop, stopRequested_);
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
        {
            std::lock_guard state(stateLock_);
            if (session_ == session) {
                playing_ = false;
            }
        }
        ended_.notify_all();
    });
    if (options.Asynchronous || options.Loop) {
        return true;
    }
    control.unlock();
    std::unique_lock state(stateLock_);
    ended_.wait(state, [&] { return !playing_ || session_ != session; });
    return true;
}
