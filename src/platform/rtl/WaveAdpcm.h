#pragma once
// Decoders of the two 4-bit ADPCM sample formats of WAVE files: the IMA (DVI) ADPCM format
// (format tag 0x11) and Microsoft's ADPCM format (format tag 2). Both hold their samples in
// blocks of a fixed size; each block starts with a header per channel that sets the decoder
// up afresh, so a block decodes on its own. They turn the blocks into 16-bit little-endian
// samples, the channels of a frame side by side.
//
// The last block may be cut short (by the end of the data): its whole groups of samples are
// decoded, the rest is left out; a piece too short for the headers adds nothing. A header
// that no encoder writes (a step beyond the table, a predictor that is not there) raises
// ESoundError: the data is damaged.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Samples of a channel in each block of IMA ADPCM data: the header's sample, then two for
// every byte of the channel's share of the block.
int ImaAdpcmSamplesPerBlock(int blockAlign, int channels);
// Decodes IMA ADPCM blocks of `blockAlign` bytes. `samplesPerBlock` (from the format chunk;
// 0 for none) may shorten the blocks' samples, never lengthen them.
std::string DecodeImaAdpcm(std::string_view data, int channels, int blockAlign, int samplesPerBlock);

// The two weights of a predictor of Microsoft's ADPCM, in 256ths.
using TMsAdpcmCoefficient = std::array<int, 2>;
// The seven predictors every such file uses; the format chunk lists them (and may add more).
const std::vector<TMsAdpcmCoefficient>& MsAdpcmStandardCoefficients();
int MsAdpcmSamplesPerBlock(int blockAlign, int channels);
// Decodes Microsoft ADPCM blocks of `blockAlign` bytes with the predictors given.
std::string DecodeMsAdpcm(std::string_view data, int channels, int blockAlign, int samplesPerBlock,
                          const std::vector<TMsAdpcmCoefficient>& coefficients);
