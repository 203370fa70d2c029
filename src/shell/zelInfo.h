#pragma once
// The splash window of the start-up: the program's picture and one line per
// start-up step as it runs.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace vesk {

class TFInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFInfo(QWidget* parent = nullptr);

    QLabel* ILogo;
    QLabel* LProgName;
    QLabel* LVersion;
    QLabel* LDbName;
    QLabel* LCopyright;
    QPlainTextEdit* m;
    QLabel* Label1;
    QProgressBar* pb;
    QString LastInfo;

    void NewInfo(const QString& text) { UpdateInfo(text); }
    void UpdateInfo(const QString& text);
    void SetProgress(int position);
    void LoadLogoResource(const QString& name);
    void setGradientEnd(const QColor& c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_end = Qt::white;
};

// The splash while it exists (from the program's start until the main
// window has been made); null otherwise.
extern TFInfo* FInfo;

} // namespace vesk
