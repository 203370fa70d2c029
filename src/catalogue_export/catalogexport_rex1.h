#pragma once
// The REX writer: a semicolon-separated file in two sections, the metadata
// of the sending program, then a W line for every work followed by an IP
// line for every holder of its chain, and a footer counting the works.

#include "lib_catalogexports.h"
#include "shell/zelExporter.h"

#include <QDateTime>
#include <QLocale>

#include <functional>

namespace vesk {

// A share or quota as the REX file writes it: the locale's general number
// form (shortest, at most 15 significant digits, its decimal separator, no
// thousands separator): 12.5 is "12,5" in French.
QString RexNumber(double value, const QLocale& locale);

class rex1Exporter : public AbstractExporter {
public:
    rex1Exporter(TReportCallback AReportCallBack, const QString& AThirdPartyName);

    QString ExportType() const override;
    // The base name with ".rex"; False when the user keeps an existing file.
    bool DefineFilename(const QString& AFilename) override;
    void AddFileHeaders() override;
    void AddWork(int PassNumber, TWork& AWork) override;
    void AddFileFooters() override;
    void SaveFile() override;

    // Written in the metadata.
    QString ProgramVersion;
    // The export date of the metadata.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // The regional settings the numbers are written in: the program's
    // (the user's) unless a caller names others.
    QLocale NumberLocale;

    TZelExporter exp;
    int CountWorks = 0;
};

} // namespace vesk
