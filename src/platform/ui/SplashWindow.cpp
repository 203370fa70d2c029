/*
 * Builds a frameless start-up window of fixed size from absolutely placed labels, a read-only step
 * log and a progress bar. The start-up code feeds it between its own steps, so the methods that
 * report progress push their changes to the screen themselves instead of waiting for the event
 * loop. The step log is its own record: the list of steps is read back from the text shown.
 */
#include "SplashWindow.h"

#include "UiText.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>

namespace vesk::ui {

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(kSize);

    m_logo = new QLabel(this);
    m_logo->setGeometry(8, 8, 140, 140);
    m_logo->setAlignment(Qt::AlignCenter);

    m_programName = new QLabel(this);
    m_programName->setGeometry(160, 8, 300, 40);
    QFont big = m_programName->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    m_programName->setFont(big);

    m_version = new QLabel(this);
    m_version->setGeometry(460, 8, 144, 40);
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_database = new QLabel(this);
    m_database->setGeometry(8, 152, 140, 40);
    m_database->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_database->setWordWrap(true);

    m_copyright = new QLabel(this);
    m_copyright->setGeometry(8, 300, 140, 120);
    m_copyright->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_copyright->setWordWrap(true);

    m_steps = new QPlainTextEdit(this);
    // Placed from the right edge with a margin of 8: 612 - 407 - 8 = 197. The progress bar below
    // uses the same sum so that the two line up.
    m_steps->setGeometry(kSize.width() - 407 - 8, 56, 407, 320);
    m_steps->setReadOnly(true);
    m_steps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_steps->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_progress = new QProgressBar(this);
    m_progress->setGeometry(kSize.width() - 407 - 8, 384, 407, 18);
    m_progress->hide();

    // Relies on the fixed size set above, since rect() gives the offset from the centre to the
    // corner. Without a screen the window stays where it is.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // Comes last because it writes into labels that must already exist.
    retranslate();
}

void SplashWindow::setLogo(const QPixmap& logo)
{
    // Fits the picture into the label's 140 x 140 and keeps its proportions: 280 x 140 becomes 140
    // x 70. A smaller picture is enlarged.
    m_logo->setPixmap(logo.scaled(m_logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void SplashWindow::setProgramVersion(const QString& version)
{
    m_programVersion = version;
    retranslate();
}

void SplashWindow::setDatabaseName(const QString& name)
{
    m_database->setText(name);
}

void SplashWindow::setCopyright(const QString& text)
{
    m_copyright->setText(text);
}

void SplashWindow::setGradientEndColor(const QColor& color)
{
    m_endColor = color;
    update();
}

void SplashWindow::report(const QString& step)
{
    m_lastStep = step;
    m_steps->appendPlainText(step);
    // Scrolls to the end so that the newest step is in view even after the user has scrolled up.
    m_steps->verticalScrollBar()->setValue(m_steps->verticalScrollBar()->maximum());
    // Also delivers pending input and timers, so their handlers can run inside this call.
    QCoreApplication::processEvents();
}

QStringList SplashWindow::steps() const
{
    const QString all = m_steps->toPlainText();
    // Splitting an empty text would give one empty string, hence the test. A step that itself
    // contains a line break comes back as several entries.
    return all.isEmpty() ? QStringList() : all.split(QLatin1Char('\n'));
}

void SplashWindow::showProgress(int maximum)
{
    // A maximum of 0 makes QProgressBar show a busy indicator without a position.
    m_progress->setRange(0, maximum);
    m_progress->setValue(0);
    m_progress->show();
    QCoreApplication::processEvents();
}

void SplashWindow::setProgress(int position)
{
    m_progress->setValue(position);
    // Paints the bar at once without running other events, unlike the calls that process the event
    // queue.
    m_progress->repaint();
}

void SplashWindow::hideProgress()
{
    m_progress->hide();
}

void SplashWindow::retranslate()
{
    m_programName->setText(QApplication::applicationDisplayName());
    // Without a version the label stays empty, instead of showing the word with nothing after it.
    m_version->setText(
        m_programVersion.isEmpty()
            ? QString()
            : UiText(QStringLiteral("@SplashWindow.Msg_Version"), QStringLiteral("Version %1")).arg(m_programVersion));
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, m_endColor);
    p.fillRect(rect(), gradient);
}

} // namespace vesk::ui
