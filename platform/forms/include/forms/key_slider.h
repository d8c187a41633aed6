// A scroll bar used as a slider (a zoom, a magnification): a Tab stop that
// shows a focus mark in every style and answers the keys in the natural
// direction: Right, Up and PageUp for more, Left, Down and PageDown for
// less, Home for the minimum and End for the maximum.
#pragma once

#include <QScrollBar>

namespace forms {

class KeySlider : public QScrollBar {
    Q_OBJECT
public:
    explicit KeySlider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace forms
