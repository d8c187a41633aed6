// Windows metafiles. The file is checked here, in the program: headers,
// every record header, and the size it is drawn at, against the same
// limits as every other picture. Only a file that passes goes to the
// metafile player, which runs in a helper process with hard limits: the
// player library has read past its buffers on damaged files, and some
// files keep it busy for minutes.

#include "picture_wmf.h"

#include "wmf_helper_process.h"
#include "wmf_scan.h"

namespace platform::picture {

namespace {

unsigned LittleU16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// The drawing, played once at load, kept as a bitmap of the metafile's
// size. As with the platform's metafile pictures there is no bitmap handle
// to hand out; Render copies the drawing.
class MetafilePicture final : public Picture {
public:
    MetafilePicture(HBITMAP drawing, int width, int height)
        : Picture(PictureType::Metafile, kNullBitmap, width, height), drawing_(drawing) {}
    ~MetafilePicture() override { DeleteObject(drawing_); }

    bool Render(HDC hdc, int x, int y) const override {
        DIBSECTION section{};
        if (GetObjectA(drawing_, sizeof section, &section) != static_cast<int>(sizeof section)) return false;
        const auto* info = reinterpret_cast<const BITMAPINFO*>(&section.dsBmih);
        return SetDIBitsToDevice(hdc, x, y, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0, 0,
                                 static_cast<UINT>(height_), section.dsBm.bmBits, info, DIB_RGB_COLORS) != 0;
    }

private:
    HBITMAP drawing_;
};

ReadStatus FromScan(wmf::ScanError e, const char* why) {
    switch (e) {
    case wmf::ScanError::None: return {};
    case wmf::ScanError::Truncated: return {DecodeError::Truncated, why};
    case wmf::ScanError::NotMetafile: return {DecodeError::UnknownFormat, why};
    default: return {DecodeError::Corrupt, why};
    }
}

}  // namespace

// The placeable header's key, or a standard header: type 1 (memory) or 2
// (disk), 9 words long, version 0x0100 or 0x0300.
bool IsWmf(const std::uint8_t* data, std::size_t size) {
    if (size >= 4 && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A) return true;
    if (size < 18) return false;
    const unsigned type = LittleU16(data), words = LittleU16(data + 2), version = LittleU16(data + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

ReadStatus ReadWmf(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   std::unique_ptr<Picture>& out) {
    wmf::Layout layout;
    const wmf::ScanResult scanned = wmf::Scan(data, size, layout);
    if (scanned.error != wmf::ScanError::None) return FromScan(scanned.error, scanned.why);
    if (const DecodeError e = CheckSize(layout.width, layout.height, limits); e != DecodeError::None)
        return SizeRefusal(e, layout.width, layout.height, "The metafile's drawing is larger than a picture may be.");

    Canvas canvas;
    ReadStatus played = wmf::PlayInHelper(data, size, static_cast<std::int32_t>(layout.width),
                                          static_cast<std::int32_t>(layout.height), canvas);
    if (played.error != DecodeError::None) return played;
    const int width = canvas.Width(), height = canvas.Height();
    out = std::make_unique<MetafilePicture>(canvas.Release(), width, height);
    return played;
}

}  // namespace platform::picture
