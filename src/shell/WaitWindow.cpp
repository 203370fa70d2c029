/*
 * Builds a small captioned window for work that blocks the event loop, and pumps events by hand so
 * that it gets painted. The caller holds the returned pointer, passes it back for progress and
 * finally has it deleted.
 */
#include "WaitWindow.h"

#include "platform/ui/Skins.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace vesk {

QWidget* ShowWaitWindow(const QString& text, int maximum)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr; // no windows in this process: the work goes on unseen
    auto* w = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Closing only hides the window, so the caller's pointer stays valid until CloseWaitWindow.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setWindowTitle(QStringLiteral("Initialisations..."));
    w->setFixedSize(300, 90);
    w->setFont(QFont(QStringLiteral("Tahoma")));
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ui::CurrentSkinPanelColor());
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* label = new QLabel(text, w);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    if (maximum > 0) {
        auto* bar = new QProgressBar(w);
        // SetWaitProgress finds the bar by this name; the two must stay the same.
        bar->setObjectName(QStringLiteral("progress"));
        bar->setRange(0, maximum);
        bar->setValue(0);
        layout->addWidget(bar);
    }
    if (const QScreen* s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - QPoint(150, 45));
    w->show();
    // This can also run other pending events, so callers must expect handlers to fire here.
    QCoreApplication::processEvents();
    return w;
}

void SetWaitProgress(QWidget* window, int position)
{
    if (!window)
        return;
    if (auto* bar = window->findChild<QProgressBar*>(QStringLiteral("progress"))) {
        bar->setValue(position);
        QCoreApplication::processEvents();
    }
}

void CloseWaitWindow(QWidget* window)
{
    // (null when no window could be shown)
    delete window;
}

} // namespace vesk
