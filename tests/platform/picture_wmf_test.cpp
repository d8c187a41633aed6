// Windows metafiles through the picture decoder: played by libwmf at the
// metafile's own size, 96 pixels an inch.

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
// rectangle from (10, 5) to (30, 25), no outline.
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


TEST(PictureWmf, PlacesTheDrawingOnAPageOfItsOwnSize) {
    auto result = Decode(RedRectangle());
    if (result.error == DecodeError::Unsupported) GTEST_SKIP() << result.detail;
    ASSERT_EQ(result.error, DecodeError::None) << result.detail;
    EXPECT_EQ(result.picture->Type(), PictureType::Metafile);
    EXPECT_EQ(result.picture->Handle(), kNullBitmap);
    ASSERT_EQ(result.picture->Width(), 40);
    ASSERT_EQ(result.picture->Height(), 30);

    HDC dc = CreateCompatibleDC(kNullDC);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -30, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, target);
    EXPECT_TRUE(result.picture->Render(dc, 0, 0));
    auto at = [&](int x, int y) { return static_cast<const std::uint8_t*>(bits) + (y * 40 + x) * 4; };
    // Inside the rectangle red; outside it the page's white. The edges are
    // libwmf's to round, so they are not looked at.
    EXPECT_EQ(at(20, 15)[2], 255);
    EXPECT_EQ(at(20, 15)[1], 0);
    EXPECT_EQ(at(20, 15)[0], 0);
    EXPECT_EQ(at(3, 2)[0], 255);
    EXPECT_EQ(at(36, 28)[1], 255);
    DeleteDC(dc);
    DeleteObject(target);
}

TEST(PictureWmf, CutShortIsRefused) {
    const Bytes whole = RedRectangle();
    for (std::size_t keep : {std::size_t{22}, std::size_t{40}, whole.size() - 6}) {
        Bytes cut(whole.begin(), whole.begin() + long(keep));
        auto result = Decode(cut);
        EXPECT_NE(result.error, DecodeError::None) << keep << " bytes";
        EXPECT_EQ(result.picture, nullptr);
    }
}

}  // namespace
