// The viewport's picture box: a borderless black box that shows either a
// picture drawn into it or a grid of 32-bit rows that it does not own.
//
// A drawn picture lives in the box's persistent image, a top-down 32-bit DIB
// section of the picture's size selected into a memory device context of the
// platform layer; the capture reads it from there. A grid is not copied:
// each repaint draws the exposed part of it with SetDIBitsToDevice into a
// small image of at most the viewport's size and paints from that, so
// showing a grid costs the visible area only. The box is scrolled by moving
// it inside its parent, and Qt repaints only what a move uncovers.
#pragma once

#include <cstdint>
#include <memory>

#include <QWidget>

#include "platform/gdi.h"
#include "platform/picture.h"
#include "top_down_image.h"

namespace sorvel {

class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // The persistent image of a drawn picture and the context it is
    // selected into: read Image() with GetDIBits. Null while the box shows
    // no drawn picture; valid until the box is given something else.
    platform::HDC hDC() const { return image_.hDC(); }
    platform::HBITMAP Image() const { return image_.Bitmap(); }
    // Inner size in pixels.
    int ScaleWidth() const { return width(); }
    int ScaleHeight() const { return height(); }

    // Makes the box width x height pixels. What it shows stays at its
    // top-left corner; the rest is black.
    bool SetSize(int width, int height);

    // Takes a decoded picture: the box resizes itself to the picture's size
    // and the picture is drawn on black into a new persistent image, so
    // transparent parts come out black. False, with nothing changed, when
    // the image cannot be had at that size.
    bool SetPicture(std::unique_ptr<platform::Picture> picture);
    // Drops the picture, its image and any grid shown; the box is black.
    void EmptyPicture();
    bool HasPicture() const { return picture_ != nullptr; }

    // Shows the bottom-up rows at `bits` that `header` describes, upright
    // at the box's top-left corner, in place of whatever the box showed.
    // The rows are borrowed until the box is given something else. Returns
    // the scan lines SetDIBitsToDevice reports for drawing the part now in
    // view; on 0 the box shows nothing but black.
    int ShowBits(const void* bits, const platform::BITMAPINFO& header);

    // Clears what the box shows to black.
    void Cls();

    // The pixel at (x, y) of what the box shows, top-down, as 0xAARRGGBB
    // with the fourth byte as stored; 0 (black) where nothing is shown.
    std::uint32_t PixelAt(int x, int y) const;
    // Bytes of the image through which grids are painted.
    std::int64_t VisibleImageBytes() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The image for painting grids, sized to what the viewport shows of the
    // grid; false when it cannot be had.
    bool FitVisibleImage();
    // Draws one piece of the grid (box coordinates, within the visible
    // image's size); false when SetDIBitsToDevice draws nothing.
    int DrawBitsPiece(const QRect& piece);
    QSize GridSize() const;

    TopDownImage image_;  // a drawn picture, at the picture's size
    std::unique_ptr<platform::Picture> picture_;

    // The grid shown, when there is one, and the image it is painted through.
    const void* shownBits_ = nullptr;
    platform::BITMAPINFO shownHeader_{};
    TopDownImage visible_;
};

}  // namespace sorvel
