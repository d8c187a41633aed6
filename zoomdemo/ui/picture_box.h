// The viewport's picture box: a borderless black box that keeps a persistent
// image of everything drawn into it. The image is a top-down 32-bit DIB
// section selected into a memory device context of the platform layer, always
// exactly the size of the box; the box paints straight from its pixel memory.
#pragma once

#include <cstdint>
#include <memory>

#include <QWidget>

#include "platform/gdi.h"
#include "platform/picture.h"

namespace sorvel {

class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // The persistent image and the context it is selected into: draw into
    // hDC(), read Image() with GetDIBits. Both stay valid until the next
    // resize.
    platform::HDC hDC() const { return hDC_; }
    platform::HBITMAP Image() const { return image_; }
    // Inner size in pixels, which is also the image's size.
    int ScaleWidth() const { return imageWidth_; }
    int ScaleHeight() const { return imageHeight_; }

    // Makes the box (and its image) width x height pixels. What was drawn
    // stays where it fits; new parts are black. False, with nothing changed,
    // when the image cannot be had.
    bool SetSize(int width, int height);

    // Takes a decoded picture: the box resizes itself to the picture's size
    // and the picture is drawn on black into the image, so transparent parts
    // come out black. False, with nothing changed, when the image cannot be
    // had at that size.
    bool SetPicture(std::unique_ptr<platform::Picture> picture);
    // Drops the picture; the image is cleared to black.
    void EmptyPicture();
    bool HasPicture() const { return picture_ != nullptr; }

    // Clears the image to black.
    void Cls();

    // The pixel at (x, y) of the image, top-down, as 0xAARRGGBB with the
    // fourth byte as stored. For tests and the screenshot-free checks.
    std::uint32_t PixelAt(int x, int y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool MakeImage(int width, int height);

    platform::HDC hDC_ = platform::kNullDC;
    platform::HBITMAP image_ = platform::kNullBitmap;
    platform::HBITMAP stockBitmap_ = platform::kNullBitmap;
    std::uint8_t* bits_ = nullptr;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    std::unique_ptr<platform::Picture> picture_;
};

}  // namespace sorvel
