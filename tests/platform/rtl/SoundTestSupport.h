#pragma once
// Sound tests play for real, with the system's default sound output routed to a file: the
// sound library reads this test's own configuration (ALSA_CONFIG_PATH), in which the default
// output is a file writer in front of a device that takes everything at once. The file then
// holds exactly the samples the output wrote, and the tests compare them with the wave's.

#include "TestEnvironment.h"
#include "TestFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace soundtest {

inline void PutWord(std::string& bytes, uint32_t value)
{
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
}

inline void PutLong(std::string& bytes, uint32_t value)
{
    PutWord(bytes, value & 0xFFFF);
    PutWord(bytes, value >> 16);
}

// A chunk: its id, its length and its body, padded to an even length.
inline std::string Chunk(const std::string& id, const std::string& body)
{
    std::string chunk = id;
    PutLong(chunk, static_cast<uint32_t>(body.size()));
    chunk += body;
    if (body.size() % 2 != 0) {
        chunk += '\0';
    }
    return chunk;
}

// A "fmt " chunk body of the plain 16-byte form.
inline std::string FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign)
{
    std::string body;
    PutWord(body, tag);
    PutWord(body, channels);
    PutLong(body, rate);
    PutLong(body, rate * blockAlign);
    PutWord(body, blockAlign);
    PutWord(body, bits);
    return body;
}

// A RIFF WAVE file of the chunks given.
inline std::string RiffWave(const std::string& chunks)
{
    std::string file = "RIFF";
    PutLong(file, static_cast<uint32_t>(4 + chunks.size()));
    return file + "WAVE" + chunks;
}

// Samples of a recognisable pattern: byte i is a function of i that repeats only every 251 bytes.
inline std::string Samples(size_t bytes, int seed = 0)
{
    std::string samples(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) {
        samples[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed) * 31) % 251);
    }
    return samples;
}

// A 16-bit PCM wave of the given samples.
inline std::string PcmWave(const std::string& samples, uint16_t channels = 2, uint32_t rate = 22050)
{
    return RiffWave(Chunk("fmt ", FormatBody(1, channels, rate, 16, static_cast<uint16_t>(channels * 2))) + Chunk("data", samples));
}

// Routes the default sound output to a file for the object's lifetime.
class TSoundCapture {
public:
    TSoundCapture()
    {
        Configure("asound.conf", "pcm.!default {\n"
                  "    type file\n"
                  "    slave.pcm { type null }\n"
                  "    file \"" + Output() + "\"\n"
                  "    format \"raw\"\n"
                  "}\n");
    }
    ~TSoundCapture() { ::unsetenv("ALSA_CONFIG_PATH"); }
    TSoundCapture(const TSoundCapture&) = delete;
    TSoundCapture& operator=(const TSoundCapture&) = delete;

    // The output file becomes a WAVE file: its header tells the channels, rate and sample
    // format the device was opened with (Played() then holds the whole file).
    void WritingWaveFile()
    {
        Configure("asound-wave.conf", "pcm.!default {\n"
                  "    type file\n"
                  "    slave.pcm { type null }\n"
                  "    file \"" + Output() + "\"\n"
                  "    format \"wav\"\n"
                  "}\n");
    }

    // A configuration whose default output is a sound card this machine does not have.
    void WithoutDevice() { Configure("nodevice.conf", "pcm.!default { type hw card 9 }\n"); }

#ifdef ZV_BUSY_SOUND_PLUGIN
    // A default output that another program holds for its first `busyTries` openings (for
    // ever with -1), then the file output. Tries() counts the openings.
    void Busy(int busyTries)
    {
        std::filesystem::remove(TriesFile());
        // A new file each time: the sound library reads a configuration file again only when
        // it is another one or its time has changed.
        Configure("busy" + std::to_string(++configurations_) + ".conf", "pcm_type.zvbusy { lib \"" ZV_BUSY_SOUND_PLUGIN "\" }\n"
                  "pcm.!default {\n"
                  "    type zvbusy\n"
                  "    tries_file \"" + TriesFile() + "\"\n"
                  "    busy_tries " + std::to_string(busyTries) + "\n"
                  "    slave \"played\"\n"
                  "}\n"
                  "pcm.played {\n"
                  "    type file\n"
                  "    slave.pcm { type null }\n"
                  "    file \"" + Output() + "\"\n"
                  "    format \"raw\"\n"
                  "}\n");
    }
    int Tries() const
    {
        const std::string text = TestFolder::ReadFile(TriesFile());
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
#endif

    std::string Output() const { return folder_ / "played.raw"; }
    // The samples written so far.
    std::string Played() const { return TestFolder::ReadFile(Output()); }
    int64_t PlayedBytes() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(Output(), error);
        return error ? 0 : static_cast<int64_t>(size);
    }

private:
    std::string TriesFile() const { return folder_ / "tries.txt"; }
    void Configure(const std::string& name, const std::string& text)
    {
        TestFolder::WriteFile(folder_ / name, text);
        ::setenv("ALSA_CONFIG_PATH", (folder_ / name).c_str(), 1);
    }
    TestFolder folder_;
    int configurations_ = 0;
};

// Runs sox (a Debian package the dependency script installs) with the arguments; false when it
// fails.
inline bool Sox(const std::string& arguments)
{
    const std::string command = "sox " + arguments + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// The desktop's data folders for the object's lifetime: Home() as XDG_DATA_HOME and Dirs() as
// XDG_DATA_DIRS, both empty at first; Put writes a sound of the freedesktop theme into one.
class TTestSoundTheme {
public:
    TTestSoundTheme() : home_("XDG_DATA_HOME", folder_ / "home"), dirs_("XDG_DATA_DIRS", folder_ / "first:" + folder_ / "second")
    {
        for (const char* data : {"home", "first", "second"}) {
            std::filesystem::create_directories(folder_ / (std::string(data) + "/sounds/freedesktop/stereo"));
        }
    }
    // `data` is "home", "first" or "second"; `file` the sound's file name ("bell.wav").
    void Put(const std::string& data, const std::string& file, const std::string& bytes) const
    {
        TestFolder::WriteFile(Path(data, file), bytes);
    }
    std::string Path(const std::string& data, const std::string& file) const
    {
        return folder_ / (data + "/sounds/freedesktop/stereo/" + file);
    }

private:
    TestFolder folder_;
    TestEnvironmentVariable home_;
    TestEnvironmentVariable dirs_;
};

// Waits until the condition holds, checking it every millisecond; false when it still does not
// after a minute.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace soundtest
