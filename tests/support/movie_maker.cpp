#include "tests/support/movie_maker.h"

#include <cstdint>

namespace tandivo::test {
namespace {

void put32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::string box(const std::string& type, const std::string& contents) {
    std::string out;
    put32(out, static_cast<uint32_t>(8 + contents.size()));
    return out + type + contents;
}

// A 16.16 fixed-point number.
uint32_t fixed(int value) { return static_cast<uint32_t>(value * 65536); }

}  // namespace

std::string makeMovie(int width, int height, int rotationDegrees) {
    constexpr uint32_t kDuration = 3 * 600;  // in the time scale below
    std::string ftyp;
    ftyp += "qt  ";
    put32(ftyp, 0);
    ftyp += "qt  ";

    std::string mvhd;
    put32(mvhd, 0);     // version 0, no flags
    put32(mvhd, 0);     // created
    put32(mvhd, 0);     // modified
    put32(mvhd, 600);   // time scale
    put32(mvhd, kDuration);
    mvhd.append(80, '\0');

    // a b u / c d v / x y w, as the turn asks.
    int a = 1, b = 0, c = 0, d = 1;
    if (rotationDegrees == 90) a = 0, b = 1, c = -1, d = 0;
    if (rotationDegrees == 180) a = -1, d = -1;
    if (rotationDegrees == 270) a = 0, b = -1, c = 1, d = 0;
    std::string tkhd;
    put32(tkhd, 0x0000000F);  // version 0, enabled and in the movie
    put32(tkhd, 0);
    put32(tkhd, 0);
    put32(tkhd, 1);  // track id
    put32(tkhd, 0);
    put32(tkhd, kDuration);
    tkhd.append(16, '\0');
    for (uint32_t entry : {fixed(a), fixed(b), 0u, fixed(c), fixed(d), 0u, 0u, 0u, 0x40000000u}) put32(tkhd, entry);
    put32(tkhd, fixed(width));
    put32(tkhd, fixed(height));

    return box("ftyp", ftyp) + box("moov", box("mvhd", mvhd) + box("trak", box("tkhd", tkhd))) +
           box("mdat", std::string(64, '\x5A'));
}

}  // namespace tandivo::test
