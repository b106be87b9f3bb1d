#pragma once
// Ogg Vorbis sounds (the desktop's sound theme keeps its sounds so) made into WAVE file images
// that the sound output plays: the system's Vorbis library decodes them to 16-bit samples.

#include "platform/rtl/WaveSound.h"

#include <string>
#include <string_view>

// The 16-bit PCM WAVE file image of an Ogg Vorbis file image, as many channels and samples a
// second as the sound has. A file of several sounds one after the other plays as far as they
// keep the first one's channels and rate. Raises ESoundError for data that is no Ogg Vorbis
// sound, that is damaged, or that decodes to more than 256 MiB of samples.
std::string OggVorbisToWave(std::string_view oggFile);
