#pragma once
// Sound output: plays a sound held in memory as a complete WAVE file image.
//
// One sound plays at a time. The installed sound service does the playing; at start it is the
// sound device output (DeviceSoundService: the system's default sound device), and tests or
// programs may install another one or none. Without a service nothing plays: PlayWaveData
// answers false and StopSound does nothing. Callers use these functions from one thread (the
// GUI thread); the device output plays asynchronous sounds on a thread of its own.

#include "platform/rtl/WaveSound.h"

#include <memory>
#include <string>
#include <string_view>

struct TSoundOptions {
    // Return as soon as the sound has started; otherwise return when it has ended (or was
    // stopped from another thread). A looped sound always plays asynchronously: played
    // synchronously it would never return.
    bool Asynchronous = true;
    // Play the sound again and again until it is stopped or another sound replaces it.
    bool Loop = false;
    // A sound that is playing is left alone: nothing new plays and Play answers false.
    // Otherwise the playing sound stops first.
    bool NoStop = false;
    // A sound device that another program holds: answer false at once. Otherwise Play waits
    // for the device to come free, for a few seconds at most (then it reports it busy).
    bool NoWait = false;
};

class TSoundService {
public:
    virtual ~TSoundService() = default;
    // Plays a copy of the WAVE file image as the options say; true when it played (or plays).
    // False when the options declined it (NoStop, NoWait). Raises ESoundError when it cannot be
    // played: data that is no WAVE sound or in a format the output cannot play, or no sound
    // device. A sound without samples plays nothing and answers true.
    virtual bool Play(std::string_view waveFile, const TSoundOptions& options) = 0;
    // Stops whatever is playing; it has stopped when the call returns.
    virtual void Stop() = 0;
    // A sound is playing.
    virtual bool Playing() const = 0;
};

// The output on the system's default sound device, one for the program (made on first use).
std::shared_ptr<TSoundService> DeviceSoundService();
// Installs the service (null: no sound output). A service that is replaced is stopped.
void SetSoundService(std::shared_ptr<TSoundService> service);
std::shared_ptr<TSoundService> SoundService();
bool SoundServiceAvailable();
// The installed service's Play; false without a service.
bool PlayWaveData(std::string_view waveFile, const TSoundOptions& options);
void StopSound();
