// What the window tests share: a scripted stand-in for the dialogs and
// message boxes, BMP fixtures written as the BMP writer writes them, and
// readers of the window's real state.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "common_dialog.h"
#include "scale/surface.h"

// QStrings in failure messages, as text.
void PrintTo(const QString& text, std::ostream* os);

namespace scale::ui::testing {

// Answers the window's dialogs from queues and records what it asked.
class FakeDialogs final : public Dialogs {
public:
    struct Shown {
        CommonDialog settings;  // as the window set it up for this showing
    };
    struct Message {
        QString title;
        QString text;
        QString detail;
        bool waitCursor;  // the window's pointer was the hourglass
    };

    std::deque<std::optional<QString>> openAnswers;  // nullopt: cancel
    std::deque<std::optional<QString>> saveAnswers;
    std::vector<Shown> openShown;
    std::vector<Shown> saveShown;
    std::vector<Message> messages;

    std::optional<QString> getOpenFileName(QWidget* owner,
                                           const CommonDialog& dialog) override;
    std::optional<QString> getSaveFileName(QWidget* owner,
                                           const CommonDialog& dialog) override;
    void showError(QWidget* owner, const QString& title, const QString& text,
                   const QString& detail) override;

    QStringList MessageTexts() const;
};

// A picture given top row first, one 0xRRGGBB value per pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // row-major from the top
    std::uint32_t At(int x, int y) const { return rgb[std::size_t(y) * width + x]; }
    bool operator==(const Picture&) const = default;
};
// Prints the picture as a grid of hex colours (gtest failure messages).
void PrintTo(const Picture& picture, std::ostream* os);
// Distinct colours everywhere, so a swapped row or column shows.
Picture Gradient(int width, int height);

// The bytes of a 24-bit bottom-up BMP, laid out exactly as the writer lays
// a surface out (54-byte headers, image size = stride x height).
std::vector<std::uint8_t> BmpBytes(const Picture& picture);
void WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const QString& path);

// The pixels of a surface (24-bit, bottom-up) and of a top-down RGB32 view.
Picture PictureOf(const ClsDIB& surface);
Picture PictureOf(const QImage& image);
// The surface's pixel memory, padding included.
std::vector<std::uint8_t> BytesOf(const ClsDIB& surface);

// Resizes a shown top-level window and waits until it has its new size.
bool ResizeAndWait(QWidget& window, int width, int height);

}  // namespace scale::ui::testing
