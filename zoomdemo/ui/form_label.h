// A label as the window's design has them: text from the top edge, centred
// across, wrapped to the label's width (between any two CJK characters, and
// at spaces and brackets), with lines as close as the font's size allows so
// two lines fit the designed 25 pixels. What does not fit is clipped.
#pragma once

#include <QLabel>

namespace sorvel {

class FormLabel : public QLabel {
    Q_OBJECT

public:
    explicit FormLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sorvel
