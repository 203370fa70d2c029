#pragma once
// Drop-down and number editors of record grids must not change a value when
// the user scrolls over them: their wheel events are cancelled silently.

#include <QObject>

class QWidget;

namespace vesk::grid {

class NoMouseWheel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The filter for any number of widgets; it lives as long as the program.
    static NoMouseWheel* instance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Cancels the wheel events of the widget and of the widgets it holds.
void ignoreMouseWheel(QWidget* widget);

} // namespace vesk::grid
