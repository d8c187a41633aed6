// Windows metafiles through the picture decoder.

#include <gtest/gtest.h>

#include "picture_test_support.h"

namespace {

using namespace picture_test;
using namespace platform;

void Record(Bytes& b, unsigned function, const std::vector<int>& params) {
    PutU32(b, std::uint32_t(3 + params.size()));
    PutU16(b, function);
    for (int p : params) PutU16(b, unsigned(p) & 0xFFFF);
}

// A placeable metafile of 40 x 30 units at 96 units an inch: a red
// rectangle from (10, 5) to (30, 25), no outline. Without its first 22
// bytes it is a plain metafile.
Bytes RedRectangle() {
    Bytes records;
    Record(records, 0x020B, {0, 0});                  // SetWindowOrg (y, x)
    Record(records, 0x020C, {30, 40});                // SetWindowExt (y, x)
    Record(records, 0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid, red
    Record(records, 0x012D, {0});                     // SelectObject
    Record(records, 0x02FA, {5, 0, 0, 0, 0});         // CreatePenIndirect: PS_NULL
    Record(records, 0x012D, {1});
    Record(records, 0x041B, {25, 30, 5, 10});         // Rectangle (bottom, right, top, left)
    Record(records, 0x0000, {});                      // EOF
    Bytes f;
    PutU32(f, 0x9AC6CDD7);
    for (unsigned v : {0u, 0u, 0u, 40u, 30u, 96u}) PutU16(f, v);
    PutU32(f, 0);
    unsigned checksum = 0;
    for (int i = 0; i < 10; ++i) checksum ^= unsigned(f[2 * i] | f[2 * i + 1] << 8);
    PutU16(f, checksum);
    PutU16(f, 1);
    PutU16(f, 9);
    PutU16(f, 0x0300);
    PutU32(f, std::uint32_t((18 + records.size()) / 2));
    PutU16(f, 2);
    PutU32(f, 8);
    PutU16(f, 0);
    f.insert(f.end(), records.begin(), records.end());
    return f;
}


// Metafiles are recognised, with or without the placeable header, and
// refused with words that say so; they are not played.
TEST(PictureWmf, IsRecognisedAndRefusedWithItsReason) {
    const Bytes placeable = RedRectangle();
    const Bytes plain(placeable.begin() + 22, placeable.end());
    for (const Bytes& file : {placeable, plain}) {
        auto result = Decode(file);
        EXPECT_EQ(result.error, DecodeError::Unsupported);
        EXPECT_EQ(result.picture, nullptr);
        EXPECT_NE(result.detail.find("WMF"), std::string::npos) << result.detail;
    }
}

}  // namespace
