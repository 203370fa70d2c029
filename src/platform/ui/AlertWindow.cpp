/*
 * Shows toasts as top-level windows and keeps them in one process-wide list from which their
 * screen positions are computed. AlertManager::show builds a window, appends it to the list and
 * then lays the whole list out. A click or the window's own timer ends in closeEvent, which takes
 * the window off the list, lays out the rest and then emits closed(). The list owns nothing: the
 * windows delete themselves, and a QPointer entry turns null if its window is destroyed by another
 * path.
 */
#include "AlertWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk::ui {

namespace {

constexpr int kMaximumWidth = 480;
constexpr int kMargin = 8;
constexpr int kGap = 6;

QList<QPointer<AlertWindow>>& stack()
{
    static QList<QPointer<AlertWindow>> windows;
    return windows;
}

void restack()
{
    QList<QPointer<AlertWindow>>& windows = stack();
    windows.removeAll(nullptr);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Positions run upwards with QRect's inclusive edges: in a 1024 × 768 area bottom starts at
    // 759, so a toast 50 high covers rows 710 to 759 and the next one ends at 703.
    int bottom = area.bottom() - kMargin;
    for (AlertWindow* w : windows) {
        const QSize size = w->frameSize();
        w->move(area.right() - kMargin - size.width() + 1, bottom - size.height() + 1);
        bottom -= size.height() + kGap;
    }
}

// Messages of the program are written with CR LF line ends.
QString plain(QString text)
{
    // The pair goes first; replacing lone CRs first would turn each CR LF into two line ends.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

AlertWindow::AlertWindow(const QString& caption, const QString& text, int displayTimeMs)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setCursor(Qt::PointingHandCursor);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(4);
    m_caption = new QLabel(plain(caption), this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setForegroundRole(QPalette::ToolTipText);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setVisible(!caption.isEmpty());
    layout->addWidget(m_caption);
    m_text = new QLabel(plain(text), this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setForegroundRole(QPalette::ToolTipText);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);

    // At least the minimum width, wider for a long line, up to a limit
    // beyond which the text wraps.
    const QMargins m = layout->contentsMargins();
    const int padding = m.left() + m.right() + 2 * frameWidth();
    const int inner = kMaximumWidth - padding;
    const QRect textBox =
        m_text->fontMetrics().boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, m_text->text());
    const QRect captionBox =
        QFontMetrics(bold).boundingRect(QRect(0, 0, inner, 1000), Qt::TextSingleLine, m_caption->text());
    // With a frame 1 pixel wide the padding is 26: a text 200 wide gives 227, raised to 300, and
    // one 400 wide gives 427.
    const int width =
        qBound(AlertManager::kMinimumWidth, qMax(textBox.width(), captionBox.width()) + padding + 1, kMaximumWidth);
    setFixedWidth(width);
    setFixedHeight(layout->heightForWidth(width) > 0 ? layout->heightForWidth(width) : sizeHint().height());

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);
    m_timer->start(displayTimeMs);
}

QString AlertWindow::caption() const
{
    return m_caption->text();
}

QString AlertWindow::text() const
{
    return m_text->text();
}

void AlertWindow::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    close();
}

void AlertWindow::closeEvent(QCloseEvent* event)
{
    QFrame::closeEvent(event);
    // Leaves the list before the layout runs, so the others close the gap and a slot on closed()
    // no longer finds this toast in visibleAlerts().
    stack().removeAll(this);
    restack();
    Q_EMIT closed();
}

AlertManager::AlertManager(int displayTimeMs, QObject* parent) : QObject(parent), m_displayTime(displayTimeMs)
{}

AlertWindow* AlertManager::show(const QString& caption, const QString& text)
{
    // The display time is fixed here: a later setDisplayTime() changes only the toasts shown after
    // it.
    auto* w = new AlertWindow(caption, text, m_displayTime);
    stack().append(w);
    w->show();
    restack();
    return w;
}

QList<AlertWindow*> AlertManager::visibleAlerts()
{
    QList<AlertWindow*> out;
    for (const QPointer<AlertWindow>& w : stack())
        if (w && w->isVisible())
            out << w.data();
    return out;
}

} // namespace vesk::ui
