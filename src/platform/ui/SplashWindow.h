#pragma once
// The window shown while the program starts: its picture, name, version,
// database and copyright, and one line per start-up step as it runs.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace vesk::ui {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{612, 428};

    explicit SplashWindow(QWidget* parent = nullptr);

    void setLogo(const QPixmap& logo);
    void setProgramVersion(const QString& version);
    void setDatabaseName(const QString& name);
    void setCopyright(const QString& text);
    // The background runs from white at the top to this colour.
    void setGradientEndColor(const QColor& color);
    QColor gradientEndColor() const { return m_endColor; }

    // Appends the step as a new line and repaints at once (the start runs
    // before the event loop).
    void report(const QString& step);
    QString lastStep() const { return m_lastStep; }
    QStringList steps() const;

    void showProgress(int maximum);
    void setProgress(int position);
    void hideProgress();
    QProgressBar* progressBar() const { return m_progress; }

    // Re-reads the texts of its own (program name, "Version %1").
    void retranslate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_logo;
    QLabel* m_programName;
    QLabel* m_version;
    QLabel* m_database;
    QLabel* m_copyright;
    QPlainTextEdit* m_steps;
    QProgressBar* m_progress;
    QString m_programVersion;
    QString m_lastStep;
    QColor m_endColor = Qt::white;
};

} // namespace vesk::ui
