// A sound output for the sound tests that another program seems to hold: the sound library
// loads it as the output type "zvbusy". Each time it is opened it adds a line to its tries
// file; while that file has fewer lines than `busy_tries` (or the whole time, for -1) it
// answers that the device is busy, otherwise it opens the output named by `slave`.
//
//     pcm_type.zvbusy { lib "/path/to/this/library.so" }
//     pcm.!default { type zvbusy  tries_file "/tmp/tries"  busy_tries 3  slave "played" }

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int LinesIn(const std::string& path)
{
    std::ifstream file(path);
    int lines = 0;
    for (std::string line; std::getline(file, line);) {
        ++lines;
    }
    return lines;
}

}  // namespace

extern "C" SND_PCM_PLUGIN_DEFINE_FUNC(zvbusy)
{
    (void)name;
    std::string triesFile;
    std::string slave;
    long busyTries = -1;
    snd_config_iterator_t i;
    snd_config_iterator_t next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* entry = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(entry, &id) < 0) {
            continue;
        }
        const char* text = nullptr;
        if (std::strcmp(id, "tries_file") == 0 && snd_config_get_string(entry, &text) == 0) {
            triesFile = text;
        } else if (std::strcmp(id, "slave") == 0 && snd_config_get_string(entry, &text) == 0) {
            slave = text;
        } else if (std::strcmp(id, "busy_tries") == 0) {
            snd_config_get_integer(entry, &busyTries);
        }
    }
    if (triesFile.empty() || slave.empty()) {
        return -EINVAL;
    }
    const int tried = LinesIn(triesFile);
    std::ofstream(triesFile, std::ios::app) << "open\n";
    if (busyTries < 0 || tried < busyTries) {
        return -EBUSY;
    }
    return snd_pcm_open_lconf(pcmp, slave.c_str(), stream, mode, root);
}

extern "C" {
SND_PCM_PLUGIN_SYMBOL(zvbusy)
}
