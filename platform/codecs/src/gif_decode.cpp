// GIF through giflib's record-level calls. DGifSlurp is not used: it sizes
// each frame's buffer from the frame's own header and reads every frame of
// an animation. Here only the logical screen is allocated, and the first
// frame is decoded line by line into it, clipped to it.

#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "picture_formats.h"

namespace platform::picture {

namespace {

struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    bool ran_out;
};

int OnRead(GifFileType* gif, GifByteType* out, int length) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    const std::size_t want = length > 0 ? static_cast<std::size_t>(length) : 0;
    const std::size_t n = std::min(want, src->size - src->pos);
    if (n < want) src->ran_out = true;
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int ignored = 0;
        if (gif != nullptr) DGifCloseFile(gif, &ignored);
    }
};

constexpr int kNoTransparency = -1;

// The transparent index from a graphic control extension: block length 4,
// flags (bit 0 = transparency given), delay (2 bytes), index.
int TransparentIndex(const GifByteType* block) {
    if (block == nullptr || block[0] < 4) return kNoTransparency;
    return (block[1] & 1) != 0 ? block[4] : kNoTransparency;
}

}  // namespace

bool IsGif(const std::uint8_t* data, std::size_t size) {
    return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

ReadStatus ReadGif(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   Canvas& canvas) {
    GifSource src{data, size, 0, false};
    int open_error = 0;
    GifCloser closer{DGifOpen(&src, OnRead, &open_error)};
    GifFileType* gif = closer.gif;

    auto failure = [&src](const char* what) -> ReadStatus {
        if (src.ran_out) return {DecodeError::Truncated, "The GIF file ends before its first picture does."};
        return {DecodeError::Corrupt, what};
    };
    if (gif == nullptr) {
        if (open_error == D_GIF_ERR_NOT_ENOUGH_MEM)
            return {DecodeError::OutOfMemory, "There is not enough memory to read the GIF file."};
        return failure("The GIF file's screen description is damaged.");
    }

    const std::int64_t screen_w = gif->SWidth, screen_h = gif->SHeight;
    if (screen_w <= 0 || screen_h <= 0) return {DecodeError::Corrupt, "The GIF file declares an empty screen."};
    if (const DecodeError e = CheckSize(screen_w, screen_h, limits); e != DecodeError::None)
        return SizeRefusal(e, screen_w, screen_h, "The GIF picture is larger than allowed.");

    int transparent = kNoTransparency;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK) return failure("The GIF file's structure is damaged.");
        if (record == TERMINATE_RECORD_TYPE) return {DecodeError::Corrupt, "The GIF file holds no picture."};
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) return failure("A GIF extension is damaged.");
            if (code == GRAPHICS_EXT_FUNC_CODE) transparent = TransparentIndex(block);
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) return failure("A GIF extension is damaged.");
            }
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) break;
    }

    constexpr const char* kNoColourTable = "The GIF file has no colour table for its picture.";
    if (DGifGetImageDesc(gif) != GIF_OK) {
        // giflib itself refuses a frame that has neither table.
        if (gif->Error == D_GIF_ERR_NO_COLOR_MAP) return {DecodeError::Corrupt, kNoColourTable};
        return failure("The GIF frame description is damaged.");
    }
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0) return {DecodeError::Corrupt, "The GIF frame is empty."};
    // The frame is decoded in full even where it leaves the screen, so its
    // own size is held to the platform's limits too; the caller's are for
    // the picture, which is the screen.
    if (CheckSize(frame.Width, frame.Height, DecodeLimits{}) != DecodeError::None)
        return {DecodeError::TooLarge, "The GIF frame is larger than allowed."};
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (map == nullptr || map->Colors == nullptr || map->ColorCount <= 0)
        return {DecodeError::Corrupt, kNoColourTable};

    DecodeError made = canvas.Allocate(static_cast<std::int32_t>(screen_w), static_cast<std::int32_t>(screen_h));
    if (made != DecodeError::None) return {made, "There is not enough memory for the picture."};

    // Columns of the frame that fall on the screen; offsets are unsigned, so
    // only the right and bottom can be clipped.
    const std::int64_t left = frame.Left, top = frame.Top;
    const std::int64_t visible_w = std::clamp<std::int64_t>(screen_w - left, 0, frame.Width);

    // Interlaced frames come in four passes: rows 0, 8, 16...; 4, 12...;
    // 2, 6...; 1, 3...
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    const std::int64_t pixel_bytes = canvas.PixelBytes();
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? kPassStart[pass] : 0;
        const int step = frame.Interlace ? kPassStep[pass] : 1;
        for (int row = start; row < frame.Height; row += step) {
            if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK)
                return failure("The GIF picture data is damaged.");
            const std::int64_t y = top + row;
            if (y >= screen_h || visible_w == 0) continue;
            std::uint8_t* px = canvas.Row(static_cast<std::int32_t>(y)) + left * pixel_bytes;
            for (std::int64_t x = 0; x < visible_w; ++x, px += pixel_bytes) {
                const int index = line[static_cast<std::size_t>(x)];
                // Transparent pixels, and indices past the table, stay black.
                if (index == transparent || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                px[0] = c.Blue;
                px[1] = c.Green;
                px[2] = c.Red;
            }
        }
    }
    canvas.MakeOpaque();
    return {};
}

}  // namespace platform::picture
