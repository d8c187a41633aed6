// The keys of a focused viewport: the arrows scroll it a line, PageUp and
// PageDown a page up or down (with Shift: left or right), Home and End to
// the top and the bottom.
#pragma once

#include <initializer_list>

class QKeyEvent;
class QScrollBar;
class QWidget;

namespace forms {

// Makes `viewport` one Tab stop, marked by a focus ring while it has the
// focus; its scroll bars, which its keys move, take no focus of their own.
void MakeViewportTabStop(QWidget* viewport, std::initializer_list<QScrollBar*> bars);

// Tab goes from each control to the next in `order`.
void ChainTabOrder(std::initializer_list<QWidget*> order);

// Moves the bars for `key`. `lineStep` is one line in scroll values of each
// bar; a page is the bar's page step. True when the key is one of the
// viewport's keys (even when a disabled bar could not move).
bool ScrollViewportByKey(const QKeyEvent& key, QScrollBar* horizontal, QScrollBar* vertical,
                         int horizontalLine, int verticalLine);

}  // namespace forms
