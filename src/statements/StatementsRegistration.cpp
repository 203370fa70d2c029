// The statements window and the payout check, known to the main window and
// to the other subsystems by their class names:
//   "TFDecomptesV10": the statements window (one at a time);
//   "TFVerifReversements" (work): the payout check of the work, modal.
#include "StatementsRegistration.h"

#include "DecomptesV10.h"
#include "FicheBMdoc.h"
#include "VerifReversements.h"

#include "shell/FormHost.h"

namespace vesk {

void RegisterStatements()
{
    RegisterFormClass(QStringLiteral("TFDecomptesV10"), [] { return new TFDecomptesV10; });
    RegisterCommand(QStringLiteral("TFVerifReversements"), [](QWidget* owner, const QVariantList& args) {
        if (args.size() != 1)
            return;
        TFVerifReversements dialog(owner, args[0].toInt());
        dialog.exec();
    });
    RegisterStatementsDocuments();
}

} // namespace vesk
