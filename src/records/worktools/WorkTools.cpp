/*
 * Ties two command names to the work tools, so that callers need only a name and work keys. A call
 * with the wrong number of arguments does nothing.
 */
#include "WorkTools.h"

#include "AppliquerModeleOeuvre.h"
#include "FusionOeuvres.h"

#include "shell/FormHost.h"

namespace vesk {

void RegisterWorkTools()
{
    RegisterFormCommand(QStringLiteral("TFFusionOeuvres"), [](const QVariantList& args) {
        if (args.size() == 2)
            TFFusionOeuvres::Run(args[0].toInt(), args[1].toInt());
    });
    RegisterFormCommand(QStringLiteral("TFAppliquerModeleOeuvre"), [](const QVariantList& args) {
        if (args.size() == 1)
            FormHost::current().addForm(new TFAppliquerModeleOeuvre(nullptr, args[0].toInt()));
    });
}

} // namespace vesk
