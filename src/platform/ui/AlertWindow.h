#pragma once
// Alert toasts: small frameless notices in the bottom-right corner of the
// screen, each with a caption and a text, that close themselves after the
// manager's display time or when clicked. Toasts of every manager share
// one stack, the newest on top.

#include <QFrame>
#include <QList>
#include <QObject>
#include <QString>

class QLabel;
class QTimer;

namespace vesk::ui {

class AlertWindow : public QFrame {
    Q_OBJECT
public:
    QString caption() const;
    QString text() const;

Q_SIGNALS:
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class AlertManager;
    AlertWindow(const QString& caption, const QString& text, int displayTimeMs);

    QLabel* m_caption;
    QLabel* m_text;
    QTimer* m_timer;
};

class AlertManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 300;

    explicit AlertManager(int displayTimeMs, QObject* parent = nullptr);

    int displayTime() const { return m_displayTime; }
    void setDisplayTime(int ms) { m_displayTime = ms; }

    // Shows a toast at once; the window deletes itself when it closes.
    AlertWindow* show(const QString& caption, const QString& text);

    // The toasts on screen, of every manager, the oldest (lowest) first.
    static QList<AlertWindow*> visibleAlerts();

private:
    int m_displayTime;
};

} // namespace vesk::ui
