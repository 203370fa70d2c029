#pragma once
// The MLC DQI writer: four tab-separated files side by side (works,
// alternative titles, writers, publishers), keyed by the work number and
// named after the time of the export.

#include "lib_catalogexports.h"
#include "shell/zelExporter.h"

#include <QDateTime>

#include <array>
#include <functional>

namespace vesk {

class MLCDQIExporter : public AbstractExporter {
public:
    enum FileIndex { Works = 0, AltTitles = 1, Writers = 2, Publishers = 3 };

    MLCDQIExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName);

    QString ExportType() const override;
    // Names the four files after the time; always True (the names change
    // every second, so none is asked about).
    bool DefineFilename(const QString& AFilename) override;
    void AddFileHeaders() override;
    void AddWork(int PassNumber, TWork& AWork) override;
    // Works, alternative titles, writers, then publishers.
    void SaveFile() override;

    // The time of the file names.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    QString FileNamePrefix;
    std::array<TZelExporter, 4> Exp;
};

} // namespace vesk
