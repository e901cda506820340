// Turns fuzzer bytes into a FitInput for one fit entry. Every byte string
// decodes (missing bytes read as 0), and small inputs reach every field:
//
//   params       ignoreCount, rmsThreshold, mode, dof, fixedRadius,
//                algebraicMethod, refine, iterations   (int and real fields)
//   refusal      1 byte: 0 none, else the n-th allocation of a third run of
//                the call is refused
//   flags        1 byte: bit 0 an array count field follows the sizes
//   sizes        1 byte per array the entry reads (points, then from-points,
//                lines, weights): the points' count is byte % (max + 1); each
//                other array has the same length unless its byte is 0xE0 or
//                above (then the length differs by -2 .. +2)
//   array count  an int field, when flagged
//   points       per point a kind byte (kind % 4 == 0: a copy of the earlier
//                point whose index is the next byte; else x and y real fields)
//   from-points  as points
//   lines        per line a kind byte (odd: angle and distance real fields;
//                even: raw cosine, sine and distance real fields)
//   weights      real fields
//
// An int field is a tag byte t: t < 0xF0 gives t % 16 mapped to -2 .. 13
// (14 and 15 read as -2 and -1), else the next four bytes are the raw int32
// (little endian). A real field is a tag byte t: t < 0x40 gives t / 4;
// 0x40 .. 0x7F gives -(t - 0x3F) / 4; 0x80 .. 0xBF picks a special value
// (zeros, infinities, NaN, denormals, the largest and smallest normals,
// huge and tiny magnitudes); 0xC0 and above reads the next eight bytes as a
// raw double (little endian).
#pragma once

#include <cstddef>
#include <cstdint>

#include "fit_entries.h"

namespace korfit_fuzz {

struct DecodedInput {
    korfit_hardening::FitInput input;
    int64_t refuseAllocation = 0;  // 0: no refusal run
};

DecodedInput decodeFitInput(const korfit_hardening::FitEntry& entry, const uint8_t* data, size_t size);

}  // namespace korfit_fuzz
