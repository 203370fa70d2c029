#pragma once
// The text of a PDF file as poppler's pdftotext extracts it, page by page,
// with the physical layout kept (one printed line a text line), and its
// fonts as pdffonts lists them.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace vesk::test {

inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pages of text; blanks between words of a line are squeezed to one, so
// that a test compares words and their order, not column widths.
inline QStringList PdfPages(const QString& pdf)
{
    QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                         QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString& p : pages) {
        QStringList lines;
        for (const QString& l : p.split(QLatin1Char('\n')))
            if (const QString s = l.simplified(); !s.isEmpty())
                lines << s;
        p = lines.join(QLatin1Char('\n'));
    }
    return pages;
}

// The rows of pdffonts after its two heading lines.
inline QStringList PdfFonts(const QString& pdf)
{
    QStringList lines = runTool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(2);
}

} // namespace vesk::test
