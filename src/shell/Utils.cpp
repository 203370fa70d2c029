#include "Utils.h"

#include "Prompter.h"
#include "Ravav32.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>

#include <cmath>
#include <memory>
#include <vector>

namespace vesk {

double VarToFloatOrZero(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0.0;
}

QString FormatCompactDate(const QString& text)
{
    if (text.size() != 8)
        return QStringLiteral("error : ") + text;
    return text.mid(6, 2) + QLatin1Char('-') + text.mid(4, 2) + QLatin1Char('-') + text.left(4);
}

namespace {
// Set once the application is on its way out, so that a long wait stops.
bool applicationTerminating()
{
    static bool quitting = false;
    static bool hooked = false;
    if (!hooked && QCoreApplication::instance()) {
        hooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { quitting = true; });
    }
    return quitting || QCoreApplication::closingDown();
}
} // namespace

int ExecuteAndWait(const QString& program, const QString& workingFolder, const QStringList& arguments, int stepMs)
{
    constexpr int StillActive = 259;
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(workingFolder);
    // The program talks to the user's terminal, not to us.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(-1)) {
        ShowMessage(QStringLiteral("Error starting ") + program, MessageKind::Error);
        return -1;
    }
    // waitForFinished returns as soon as the program ends, so a short run
    // is not held for a whole step.
    while (!process->waitForFinished(stepMs > 0 ? stepMs : 1)) {
        if (process->state() == QProcess::NotRunning)
            break;
        if (applicationTerminating()) {
            // Destroying the QProcess would kill the program: leave it
            // running, its object kept to the end rather than lost.
            static auto* const leftRunning = new std::vector<QProcess*>;
            leftRunning->push_back(process.release());
            return StillActive;
        }
    }
    if (process->exitStatus() == QProcess::CrashExit)
        return -1;
    return process->exitCode();
}

bool ParseVersion(const QString& text, QString& major, QString& minor, QString& third, QString& suffix)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(.*?))?(\\D*)?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) {
        ShowMessage(QStringLiteral("Bad version format : %1").arg(text), MessageKind::Error);
        return false;
    }
    QString* outputs[] = {&major, &minor, &third, &suffix};
    for (int g = 1; g <= 4 && g <= m.lastCapturedIndex(); ++g)
        *outputs[g - 1] = m.captured(g);
    return true;
}

bool IsNewer(const QString& a, const QString& b)
{
    QString majA, minA, thirdA, sufA, majB, minB, thirdB, sufB;
    const bool okA = ParseVersion(a, majA, minA, thirdA, sufA);
    const bool okB = ParseVersion(b, majB, minB, thirdB, sufB);
    if (!okA || !okB)
        return false;
    const qint32 ma = StrToIntOrZero(majA), mb = StrToIntOrZero(majB);
    const qint32 na = StrToIntOrZero(minA), nb = StrToIntOrZero(minB);
    const qint32 ta = StrToIntOrZero(thirdA), tb = StrToIntOrZero(thirdB);
    if (mb < ma)
        return true;
    if (ma == mb && nb < na)
        return true;
    if (ma == mb && na == nb && tb < ta)
        return true;
    if (ma != mb)
        return false;
    return na == nb && ta == tb && QString::compare(sufA, sufB, Qt::CaseSensitive) > 0;
}

void UpdateProgressBar(QProgressBar* bar, int n)
{
    const int max = bar->maximum();
    if (n != max && max >= 100 && n % (max / 100) != 0)
        return;
    bar->setValue(n);
    if (max > 0) {
        // QProgressBar reads "%p", "%v" and "%m" in its format: give it a
        // text in which a lone "%" cannot be taken for one of them.
        const QString text = QStringLiteral("%1/%2 (%3 %)").arg(n).arg(max).arg(qint64(n) * 100 / max);
        bar->setFormat(text);
    }
}

} // namespace vesk
