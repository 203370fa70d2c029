#pragma once
// The BOEM writer: a semicolon-separated list of works, each followed by
// its creators and then its publishers, one line each, under French column
// names.

#include "lib_catalogexports.h"
#include "shell/zelExporter.h"

namespace vesk {

class BoemExporter : public AbstractExporter {
public:
    BoemExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName);

    QString ExportType() const override;
    // The base name with ".csv"; False when the user keeps an existing file.
    bool DefineFilename(const QString& AFilename) override;
    void AddFileHeaders() override;
    void AddWork(int PassNumber, TWork& AWork) override;
    void SaveFile() override;

    TZelExporter Exp;

private:
    void AddHolderLine(const TShareHolder& h, const TWork& AWork, bool publisher);
};

} // namespace vesk
