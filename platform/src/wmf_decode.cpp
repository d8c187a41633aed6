// Windows metafiles through libwmf's GD device.
//
// The metafile is played once, when it is read, into pixels at
// its own size (96 pixels an inch, the platform's screen resolution) on
// the GD device's white page; a
// file that libwmf cannot play is refused then rather than failing later
// when it is drawn. The picture keeps those pixels and copies them when
// drawn; its Handle is 0, as a metafile has no bitmap.

#include "picture_wmf.h"

#include <cstring>
#include <limits>
#include <vector>

#ifdef VS_HAVE_LIBWMF
#include <libwmf/api.h>
#include <libwmf/gd.h>
#endif

namespace platform::picture {

namespace {

unsigned LittleU16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// The picture libwmf drew, opaque, in a private section.
class MetafilePicture final : public Picture {
public:
    MetafilePicture(HBITMAP pixels, int width, int height)
        : Picture(PictureType::Metafile, kNullBitmap, width, height), pixels_(pixels) {}
    ~MetafilePicture() override { DeleteObject(pixels_); }

    bool Render(HDC hdc, int x, int y) const override {
        DIBSECTION section{};
        if (GetObjectA(pixels_, sizeof section, &section) != static_cast<int>(sizeof section)) return false;
        const auto* info = reinterpret_cast<const BITMAPINFO*>(&section.dsBmih);
        return SetDIBitsToDevice(hdc, x, y, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0, 0,
                                 static_cast<UINT>(height_), section.dsBm.bmBits, info, DIB_RGB_COLORS) != 0;
    }

private:
    HBITMAP pixels_;
};

#ifdef VS_HAVE_LIBWMF

constexpr double kDotsPerInch = 96.0;

struct WmfSession {
    wmfAPI* api = nullptr;
    bool opened = false;
    ~WmfSession() {
        if (api == nullptr) return;
        if (opened) wmf_mem_close(api);
        wmf_api_destroy(api);
    }
};

// Collects what the GD device writes. It is called from C, so nothing may
// be thrown through it.
struct PngSink {
    std::vector<std::uint8_t> bytes;
    bool failed = false;

    static int Append(void* context, char* buffer, int length) {
        auto* sink = static_cast<PngSink*>(context);
        if (sink->failed || length < 0) return 0;
        try {
            sink->bytes.insert(sink->bytes.end(), buffer, buffer + length);
        } catch (...) {
            sink->failed = true;
            return 0;
        }
        return length;
    }
};

ReadStatus Failure(wmf_error_t e) {
    if (e == wmf_E_InsMem) return {DecodeError::OutOfMemory, "There is not enough memory to play the metafile."};
    if (e == wmf_E_EOF) return {DecodeError::Truncated, "The metafile ends before its last record."};
    return {DecodeError::Corrupt, "The metafile is damaged or uses records that cannot be played."};
}

#endif

}  // namespace

// The placeable header's key, or a standard header: type 1 (memory) or 2
// (disk), 9 words long, version 0x0100 or 0x0300.
bool IsWmf(const std::uint8_t* data, std::size_t size) {
    if (size >= 4 && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A) return true;
    if (size < 18) return false;
    const unsigned type = LittleU16(data), words = LittleU16(data + 2), version = LittleU16(data + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

#ifdef VS_HAVE_LIBWMF

ReadStatus ReadWmf(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   std::unique_ptr<Picture>& out) {
    if (size > static_cast<std::size_t>(std::numeric_limits<long>::max()))
        return {DecodeError::TooLarge, "The metafile is too large."};
    WmfSession session;
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    // Errors are results here, not lines on the terminal.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_error_t e = wmf_api_create(&session.api, flags, &options); e != wmf_E_None) {
        // wmf_api_create leaves a half-made API to be destroyed by the caller.
        return Failure(e);
    }
    // libwmf reads from the buffer and does not write to it.
    if (wmf_error_t e = wmf_mem_open(session.api, const_cast<unsigned char*>(data), static_cast<long>(size));
        e != wmf_E_None)
        return Failure(e);
    session.opened = true;

    wmfD_Rect bbox{};
    if (wmf_error_t e = wmf_scan(session.api, 0, &bbox); e != wmf_E_None) return Failure(e);
    unsigned int width = 0, height = 0;
    if (wmf_error_t e = wmf_display_size(session.api, &width, &height, kDotsPerInch, kDotsPerInch); e != wmf_E_None)
        return Failure(e);
    if (width == 0 || height == 0) return {DecodeError::Corrupt, "The metafile declares an empty picture."};
    if (CheckSize(width, height, limits) != DecodeError::None)
        return {DecodeError::TooLarge, "The metafile's picture is larger than allowed."};

    // libwmf's device units are points, counted from the window origin. A
    // placeable file's frame starts there and has the header's size; a
    // plain file has no frame, and the drawing's own extent stands for it.
    if (data[0] == 0xD7) {
        bbox.TL = {0.0f, 0.0f};
        bbox.BR = {static_cast<float>(width * 72.0 / kDotsPerInch), static_cast<float>(height * 72.0 / kDotsPerInch)};
    }
    // The GD device hands its picture out as a PNG file through a sink and
    // frees its own image; a GD image taken directly could not be freed, as
    // libwmf exports no call for it.
    PngSink sink;
    wmf_gd_t* device = WMF_GD_GetData(session.api);
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &sink;
    device->sink.function = PngSink::Append;
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    if (wmf_error_t e = wmf_play(session.api, 0, &bbox); e != wmf_E_None) return Failure(e);
    if (sink.failed) return {DecodeError::OutOfMemory, "There is not enough memory to play the metafile."};

    Canvas canvas;
    ReadStatus drawn = ReadPng(sink.bytes.data(), sink.bytes.size(), limits, AlphaUse::CompositeOverBlack, canvas);
    if (drawn.error != DecodeError::None || canvas.Width() != static_cast<std::int32_t>(width) ||
        canvas.Height() != static_cast<std::int32_t>(height))
        return {DecodeError::Corrupt, "The metafile could not be played."};
    const std::int32_t w = canvas.Width(), h = canvas.Height();
    out = std::make_unique<MetafilePicture>(canvas.Release(), w, h);
    return {};
}

#else

ReadStatus ReadWmf(const std::uint8_t*, std::size_t, const DecodeLimits&, std::unique_ptr<Picture>&) {
    return {DecodeError::Unsupported, "Windows metafiles (WMF) cannot be shown: this build has no libwmf."};
}

#endif

}  // namespace platform::picture
