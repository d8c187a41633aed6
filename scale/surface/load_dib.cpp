// Reading a picture file into a surface.
//
// Two readers in turn: the system bitmap loader (BMP files straight into a
// bitmap section), then the general picture decoder (JPEG, GIF, PNG and
// more). Whichever gives a bitmap, it reaches the surface in one halftone
// stretch, which at equal sizes only converts the pixel format.
//
// A new 24-bit surface, the open command's, skips the bitmap and the copy:
// both readers can decode straight into the surface's rows, giving the
// bytes the copy would, so a picture costs its surface and no more.
#include "platform/bitmap_file.h"
#include "platform/picture.h"
#include "scale/surface.h"

namespace scale {

namespace {

void SetWhy(std::string* why, std::string text) {
    if (why != nullptr) *why = std::move(text);
}

// The decoder's reason for giving no picture.
std::string DecodeReason(platform::DecodeError error, const std::string& detail) {
    std::string reason(platform::DecodeErrorText(error));
    if (!detail.empty()) reason += ": " + detail;
    return reason;
}

bool IsLoadableDepth(std::int32_t bits) { return bits == 16 || bits == 24 || bits == 32; }

// The bitmap that a file gave, with whoever owns it: a bitmap of the system
// loader is ours to delete; a decoded one lives and dies with its picture.
class LoadedBitmap {
public:
    LoadedBitmap() = default;
    LoadedBitmap(const LoadedBitmap&) = delete;
    LoadedBitmap& operator=(const LoadedBitmap&) = delete;
    ~LoadedBitmap() {
        if (picture_ == nullptr && handle_ != platform::kNullBitmap) {
            platform::DeleteObject(handle_);
        }
    }

    // Tries both readers; false, with the decoder's reason, when neither
    // gives a bitmap.
    bool Read(const std::string& path, std::string* why) {
        handle_ = platform::LoadImageA(nullptr, path, platform::IMAGE_BITMAP, 0, 0,
                                       platform::LR_LOADFROMFILE | platform::LR_CREATEDIBSECTION |
                                           platform::LR_DEFAULTSIZE);
        if (handle_ != platform::kNullBitmap) return true;

        // Icons, cursors and metafiles are refused from their header,
        // undecoded.
        platform::DecodeLimits bitmaps;
        bitmaps.bitmaps_only = true;
        platform::DecodeResult decoded = platform::LoadPicture(path, bitmaps);
        constexpr const char* kNotBitmap = "the file holds an icon, cursor or metafile, not a bitmap picture";
        if (decoded.error == platform::DecodeError::NotWanted) {
            SetWhy(why, kNotBitmap);
            return false;
        }
        if (decoded.picture == nullptr) {
            SetWhy(why, DecodeReason(decoded.error, decoded.detail));
            return false;
        }
        if (decoded.picture->Type() != platform::PictureType::Bitmap) {
            // Nothing but a bitmap is loaded; the picture goes now.
            SetWhy(why, kNotBitmap);
            return false;
        }
        picture_ = std::move(decoded.picture);
        handle_ = picture_->Handle();
        return true;
    }

    platform::HBITMAP handle() const { return handle_; }

private:
    std::unique_ptr<platform::Picture> picture_;
    platform::HBITMAP handle_ = platform::kNullBitmap;
};

// A memory context made to hold the loaded bitmap as the copy's source.
class SourceContext {
public:
    SourceContext() : dc_(platform::CreateCompatibleDC(platform::kNullDC)) {}
    SourceContext(const SourceContext&) = delete;
    SourceContext& operator=(const SourceContext&) = delete;
    ~SourceContext() {
        if (dc_ != platform::kNullDC) platform::DeleteDC(dc_);
    }
    platform::HDC dc() const { return dc_; }

private:
    platform::HDC dc_;
};

std::string SizeNotMade(std::int32_t width, std::int32_t height) {
    return "no picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels could be made";
}

// The two readers into a bitmap of their own, then the copy.
bool LoadThroughBitmap(ClsDIB& surface, const std::string& path, bool makeNew,
                       std::int32_t bitDepth, std::string* why) {
    LoadedBitmap bitmap;
    if (!bitmap.Read(path, why)) return false;

    SourceContext source;
    if (source.dc() == platform::kNullDC) {
        SetWhy(why, "no drawing context could be made for the copy");
        return false;
    }

    platform::BITMAP record{};
    platform::GetObjectA(bitmap.handle(), sizeof record, &record);

    if (makeNew && !surface.Create(record.bmWidth, record.bmHeight, bitDepth, false)) {
        SetWhy(why, SizeNotMade(record.bmWidth, record.bmHeight));
        return false;
    }

    const platform::HGDIOBJ previous = platform::SelectObject(source.dc(), bitmap.handle());
    bool copied = false;
    if (previous != platform::kNullBitmap) {
        platform::SetStretchBltMode(surface.hDC(), platform::HALFTONE);
        copied = platform::StretchBlt(surface.hDC(), 0, 0, surface.Width(), surface.Height(),
                                      source.dc(), 0, 0, record.bmWidth, record.bmHeight,
                                      platform::SRCCOPY) != platform::FALSE;
        platform::SelectObject(source.dc(), previous);
    }
    if (!copied) {
        // A new bitmap that never received the picture is not kept as if it
        // held it; an existing one keeps what the copy left.
        if (makeNew) surface.Free();
        SetWhy(why, "the picture could not be copied into the surface");
        return false;
    }
    return true;
}

// The two readers straight into a new 24-bit surface. It is made aside and
// taken only once a reader has filled it, so that a file that fails after
// its header leaves the caller's surface as the copy's way leaves it.
bool LoadStraight(ClsDIB& surface, const std::string& path, std::string* why,
                  const PictureSized& sized = nullptr, PixelsFinal* final = nullptr) {
    ClsDIB fresh;
    // Whoever was told of bytes is told before they go with a failed load.
    struct AbandonOnFailure {
        PixelsFinal* final;
        const ClsDIB& fresh;
        ~AbandonOnFailure() {
            if (final != nullptr && fresh.DataPtr() != nullptr) final->Abandoned();
        }
    } abandon{final, fresh};
    bool not_made = false;
    std::int32_t asked_width = 0, asked_height = 0;
    const platform::Rows24Source rows = [&](std::int32_t width, std::int32_t height) {
        asked_width = width;
        asked_height = height;
        if (sized) sized(width, height);
        // Zeroed, padding included, as the copy's surface is made.
        if (!fresh.Create(width, height, 24, false)) {
            not_made = true;
            return platform::Rows24{};
        }
        platform::Rows24 given{fresh.DataPtr(), fresh.WidthBytes()};
        if (final) {
            // Picture rows from the top, memory rows from the bottom.
            given.final_rows = [final, &fresh, height](std::int32_t first, std::int32_t end) {
                const std::size_t stride = static_cast<std::size_t>(fresh.WidthBytes());
                const std::size_t offset = static_cast<std::size_t>(height - end) * stride;
                final->Final({fresh.DataPtr() + offset, static_cast<std::size_t>(end - first) * stride}, offset);
            };
        }
        return given;
    };
    auto taken = [&] {
        // The copy would have left the surface in halftone mode.
        platform::SetStretchBltMode(fresh.hDC(), platform::HALFTONE);
        surface = std::move(fresh);
        return true;
    };
    auto refused_size = [&] {
        surface.Free();
        SetWhy(why, SizeNotMade(asked_width, asked_height));
        return false;
    };

    if (platform::LoadBitmapInto(path, rows)) return taken();
    if (not_made) return refused_size();

    const platform::DecodeIntoResult decoded = platform::LoadPictureInto(path, rows);
    if (decoded.not_a_bitmap) {
        // Icons, cursors and metafiles are refused, or their damage told, in
        // the words of the way through a bitmap.
        return LoadThroughBitmap(surface, path, true, 24, why);
    }
    if (not_made) return refused_size();
    if (decoded.error != platform::DecodeError::None) {
        SetWhy(why, DecodeReason(decoded.error, decoded.detail));
        return false;
    }
    return taken();
}

}  // namespace

bool LoadDIB(ClsDIB& surface, const std::string& path, bool makeNew, std::int32_t bitDepth,
             std::string* why) {
    if (surface.hDC() == platform::kNullDC) makeNew = true;
    if (makeNew && !IsLoadableDepth(bitDepth)) {
        SetWhy(why, "a new picture can only be made at 16, 24 or 32 bits a pixel");
        return false;
    }
    if (makeNew && bitDepth == 24) return LoadStraight(surface, path, why);
    return LoadThroughBitmap(surface, path, makeNew, bitDepth, why);
}

bool LoadDIB(ClsDIB& surface, const std::string& path, const PictureSized& sized,
             std::string* why) {
    return LoadStraight(surface, path, why, sized);
}

bool LoadDIB(ClsDIB& surface, const std::string& path, const PictureSized& sized,
             PixelsFinal& final, std::string* why) {
    return LoadStraight(surface, path, why, sized, &final);
}

bool LoadDIB(std::unique_ptr<ClsDIB>& surface, const std::string& path, bool makeNew,
             std::int32_t bitDepth, std::string* why) {
    if (surface == nullptr) surface = std::make_unique<ClsDIB>();
    return LoadDIB(*surface, path, makeNew, bitDepth, why);
}

}  // namespace scale
