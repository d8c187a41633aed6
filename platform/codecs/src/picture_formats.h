// The format readers of the picture decoder. Each takes the whole file in
// memory, checks sizes against the limits before allocating, never reads
// outside the bytes given, and fills a Canvas on success. On failure the
// canvas may hold a section; the caller drops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture_canvas.h"

namespace platform::picture {

// What a reader reports besides its pixels: the reason it failed, or on
// success a note for the person (e.g. "the file ends early").
struct ReadStatus {
    DecodeError error = DecodeError::None;
    std::string detail;
    // On a refusal for size, the size the header gives.
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The refusal of a width × height picture for the error CheckSize gave.
inline ReadStatus SizeRefusal(DecodeError error, std::int64_t width, std::int64_t height, std::string detail) {
    return {error, std::move(detail), width, height};
}

// How a reader should leave transparent pixels.
enum class AlphaUse {
    CompositeOverBlack,  // a plain bitmap: opaque, transparent parts black
    Keep,                // an icon's image: straight alpha in byte 3
};

bool IsJpeg(const std::uint8_t* data, std::size_t size);
bool IsPng(const std::uint8_t* data, std::size_t size);
bool IsGif(const std::uint8_t* data, std::size_t size);
bool IsIcoOrCur(const std::uint8_t* data, std::size_t size);
bool IsWmf(const std::uint8_t* data, std::size_t size);

// JPEG, with the EXIF orientation applied. Data cut short inside the
// compressed pixels is read as far as it goes (libjpeg greys the rest) and
// reported in the detail; cut short before them it is Truncated.
ReadStatus ReadJpeg(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                    Canvas& canvas);

// PNG, the first (default) image only. Data cut short is Truncated.
ReadStatus ReadPng(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   AlphaUse alpha, Canvas& canvas);

// GIF: the first frame drawn onto its logical screen. Data cut short is
// Truncated.
ReadStatus ReadGif(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   Canvas& canvas);

// ICO and CUR: the largest entry, straight alpha kept.
ReadStatus ReadIcoOrCur(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                        Canvas& canvas);

// BMP files.
ReadStatus ReadBmp(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   Canvas& canvas);

}  // namespace platform::picture
