#pragma once
// The MEWO writer: a semicolon-separated track sheet, one line per work in
// 60 fixed columns; the authors, composers, arrangers, performers and
// publishers each packed into one column with their chain and shares.

#include "lib_catalogexports.h"
#include "shell/zelExporter.h"

namespace vesk {

// A share as MEWO lists it: cut (not rounded) to two decimals, "0.00".
QString MewoCutShare(double share);
// A performer's share: rounded to two decimals, "0.00".
QString MewoRoundedShare(double share);

class MewoExporter : public AbstractExporter {
public:
    MewoExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName);

    QString ExportType() const override;
    // The base name with ".csv"; False when the user keeps an existing file.
    bool DefineFilename(const QString& AFilename) override;
    void AddFileHeaders() override;
    void AddWork(int PassNumber, TWork& AWork) override;
    void SaveFile() override;

    TZelExporter Exp;
};

} // namespace vesk
