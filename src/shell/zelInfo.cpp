#include "zelInfo.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>

namespace vesk {

TFInfo* FInfo = nullptr;

TFInfo::TFInfo(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(612, 428);
    ILogo = new QLabel(this);
    ILogo->setGeometry(12, 12, 140, 140);
    ILogo->setScaledContents(true);
    LProgName = new QLabel(QApplication::applicationName(), this);
    LProgName->setGeometry(170, 12, 300, 40);
    QFont big = LProgName->font();
    big.setPointSize(22);
    big.setBold(true);
    LProgName->setFont(big);
    LVersion = new QLabel(this);
    LVersion->setGeometry(400, 12, 200, 20);
    LVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LDbName = new QLabel(this);
    LDbName->setGeometry(12, 160, 140, 20);
    LDbName->setAlignment(Qt::AlignCenter);
    LCopyright = new QLabel(this);
    LCopyright->setGeometry(12, 330, 170, 86);
    LCopyright->setAlignment(Qt::AlignCenter);
    LCopyright->setWordWrap(true);
    m = new QPlainTextEdit(this);
    m->setGeometry(193, 96, 407, 320);
    m->setReadOnly(true);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label1 = new QLabel(this);
    Label1->hide();
    pb = new QProgressBar(this);
    pb->setGeometry(193, 70, 407, 18);
    pb->hide();
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFInfo::UpdateInfo(const QString& text)
{
    LastInfo = text;
    m->appendPlainText(text);
    Label1->setText(text);
    QCoreApplication::processEvents();
}

void TFInfo::SetProgress(int position)
{
    pb->setValue(position);
    pb->repaint();
}

void TFInfo::LoadLogoResource(const QString& name)
{
    ILogo->setPixmap(QPixmap(QStringLiteral(":/") + name));
}

void TFInfo::setGradientEnd(const QColor& c)
{
    m_end = c;
    update();
}

void TFInfo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, m_end);
    p.fillRect(rect(), g);
}

} // namespace vesk
