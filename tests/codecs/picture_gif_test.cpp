// GIF through the picture decoder: the first frame on its logical screen,
// every pixel compared.

#include <gtest/gtest.h>

#include "picture_test_support.h"

namespace {

using namespace picture_test;
using platform::DecodeError;

const std::vector<GifColorType> kMap = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// The picture as a grid of colour letters: K black, R red, G green, B blue,
// W white; any other colour is '?'.
std::vector<std::string> Letters(const Pixels& px) {
    std::vector<std::string> rows;
    for (int y = 0; y < px.height; ++y) {
        std::string row;
        for (int x = 0; x < px.width; ++x) {
            Rgb c = px.RgbAt(x, y);
            char l = '?';
            if (c.r == 0 && c.g == 0 && c.b == 0) l = 'K';
            if (c.r == 255 && c.g == 0 && c.b == 0) l = 'R';
            if (c.r == 0 && c.g == 255 && c.b == 0) l = 'G';
            if (c.r == 0 && c.g == 0 && c.b == 255) l = 'B';
            if (c.r == 255 && c.g == 255 && c.b == 255) l = 'W';
            if (px.At(x, y)[3] != 255) l = 'a';
            row += l;
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> DecodeLetters(const GifSpec& desc) {
    auto result = Decode(EncodeGif(desc));
    EXPECT_EQ(result.error, DecodeError::None) << result.detail;
    if (result.error != DecodeError::None) return {};
    EXPECT_EQ(result.picture->Type(), platform::PictureType::Bitmap);
    return Letters(ReadBack(*result.picture));
}

GifFrame Frame(int left, int top, int width, int height, Bytes indices) {
    GifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indices = std::move(indices);
    return f;
}

TEST(PictureGif, FullFrameGivesItsColours) {
    GifSpec desc;
    desc.screen_width = 3;
    desc.screen_height = 2;
    desc.global_map = kMap;
    desc.frames = {Frame(0, 0, 3, 2, {1, 2, 3, 3, 2, 1})};
    EXPECT_EQ(DecodeLetters(desc), (std::vector<std::string>{"RGB", "BGR"}));
}

// The frame sits at (2, 1) and runs past the screen's right and bottom:
// it is clipped, the screen around it is black, and the transparent index
// (2, green) is black too.
TEST(PictureGif, OffsetFrameIsClippedAndTransparencyIsBlack) {
    GifSpec desc;
    desc.screen_width = 5;
    desc.screen_height = 4;
    desc.global_map = kMap;
    desc.transparent = 2;
    desc.frames = {Frame(2, 1, 4, 4, {1, 2, 3, 1,  //
                                      3, 3, 2, 1,  //
                                      1, 1, 1, 1,  //
                                      3, 3, 3, 3})};
    EXPECT_EQ(DecodeLetters(desc), (std::vector<std::string>{"KKKKK", "KKRKB", "KKBBK", "KKRRR"}));
}

TEST(PictureGif, FrameEntirelyOffTheScreenLeavesItBlack) {
    GifSpec desc;
    desc.screen_width = 2;
    desc.screen_height = 2;
    desc.global_map = kMap;
    desc.frames = {Frame(7, 9, 2, 1, {1, 1})};
    EXPECT_EQ(DecodeLetters(desc), (std::vector<std::string>{"KK", "KK"}));
}

TEST(PictureGif, LocalMapWinsAndOnlyTheFirstFrameIsRead) {
    GifSpec desc;
    desc.screen_width = 2;
    desc.screen_height = 1;
    desc.global_map = kMap;
    GifFrame first = Frame(0, 0, 2, 1, {0, 1});
    first.local_map = {{255, 255, 255}, {0, 0, 255}};
    desc.frames = {first, Frame(0, 0, 2, 1, {1, 1})};
    EXPECT_EQ(DecodeLetters(desc), (std::vector<std::string>{"WB"}));
}

TEST(PictureGif, InterlacedRowsLandInPlace) {
    GifSpec desc;
    desc.screen_width = 1;
    desc.screen_height = 10;
    desc.global_map = kMap;
    GifFrame f = Frame(0, 0, 1, 10, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1});
    f.interlaced = true;
    desc.frames = {f};
    std::vector<std::string> want = {"K", "R", "G", "B", "K", "R", "G", "B", "K", "R"};
    EXPECT_EQ(DecodeLetters(desc), want);
}

// A map of two colours allows indices 0 and 1; the frame's 3 is past it.
TEST(PictureGif, IndexPastTheColourTableIsBlack) {
    GifSpec desc;
    desc.screen_width = 2;
    desc.screen_height = 1;
    desc.global_map = {{255, 255, 255}, {0, 255, 0}};
    desc.frames = {Frame(0, 0, 2, 1, {3, 1})};
    EXPECT_EQ(DecodeLetters(desc), (std::vector<std::string>{"KG"}));
}

// The file of a 4-colour screen with its global table cut out and its flag
// cleared; the frame has no table of its own either.
TEST(PictureGif, MissingColourTableIsRefused) {
    GifSpec desc;
    desc.screen_width = 2;
    desc.screen_height = 1;
    desc.global_map = kMap;
    desc.frames = {Frame(0, 0, 2, 1, {0, 1})};
    Bytes file = EncodeGif(desc);
    ASSERT_EQ(file[10] & 0x80, 0x80);
    file[10] &= 0x7F;
    file.erase(file.begin() + 13, file.begin() + 13 + 12);
    auto result = Decode(file);
    EXPECT_EQ(result.error, DecodeError::Corrupt);
    EXPECT_NE(result.detail.find("colour table"), std::string::npos) << result.detail;
}

GifSpec Small() {
    GifSpec desc;
    desc.screen_width = 4;
    desc.screen_height = 4;
    desc.global_map = kMap;
    desc.frames = {Frame(0, 0, 4, 4, Bytes(16, 1))};
    return desc;
}

// Offsets of the 16-bit little-endian sizes in a file from EncodeGif: the
// screen's after the 6-byte signature; the frame's after the screen
// descriptor (7 bytes), the 4-colour global map (12) and the image
// separator and position (5).
constexpr std::size_t kScreenSize = 6;
constexpr std::size_t kFrameSize = 6 + 7 + 12 + 5;

Bytes WithU16(Bytes file, std::size_t at, unsigned a, unsigned b) {
    file[at] = std::uint8_t(a);
    file[at + 1] = std::uint8_t(a >> 8);
    file[at + 2] = std::uint8_t(b);
    file[at + 3] = std::uint8_t(b >> 8);
    return file;
}

TEST(PictureGif, ZeroAndHugeSizesAreRefused) {
    const Bytes file = EncodeGif(Small());
    ASSERT_EQ(file[kFrameSize - 5], ',');
    struct Case {
        const char* name;
        Bytes bytes;
        DecodeError error;
    };
    const Case cases[] = {
        {"screen 0 wide", WithU16(file, kScreenSize, 0, 4), DecodeError::Corrupt},
        {"screen 0 high", WithU16(file, kScreenSize, 4, 0), DecodeError::Corrupt},
        {"screen 65535 x 65535", WithU16(file, kScreenSize, 65535, 65535), DecodeError::TooLarge},
        {"frame 0 wide", WithU16(file, kFrameSize, 0, 4), DecodeError::Corrupt},
        // A huge frame on a small screen: refused before a line is decoded.
        {"frame 65535 x 65535", WithU16(file, kFrameSize, 65535, 65535), DecodeError::TooLarge},
    };
    for (const Case& c : cases) {
        auto result = Decode(c.bytes);
        EXPECT_EQ(result.error, c.error) << c.name << ": " << result.detail;
    }
}

TEST(PictureGif, TruncatedIsRefused) {
    GifSpec desc = Small();
    desc.frames[0] = Frame(0, 0, 4, 4, {0, 1, 2, 3, 3, 2, 1, 0, 1, 3, 0, 2, 2, 0, 3, 1});
    const Bytes whole = EncodeGif(desc);
    for (std::size_t keep = 6; keep < whole.size() - 1; keep += 3) {
        Bytes cut(whole.begin(), whole.begin() + long(keep));
        auto result = Decode(cut);
        EXPECT_NE(result.error, DecodeError::None) << keep << " bytes";
        EXPECT_EQ(result.picture, nullptr);
    }
    Bytes cut(whole.begin(), whole.begin() + long(kFrameSize + 6));
    EXPECT_EQ(Decode(cut).error, DecodeError::Truncated);
}

}  // namespace
