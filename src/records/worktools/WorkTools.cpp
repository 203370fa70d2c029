#include "WorkTools.h"

#include "FusionOeuvres.h"

#include "shell/FormHost.h"

namespace vesk {

void RegisterWorkTools()
{
    RegisterFormCommand(QStringLiteral("TFFusionOeuvres"), [](const QVariantList& args) {
        if (args.size() == 2)
            TFFusionOeuvres::Run(args[0].toInt(), args[1].toInt());
    });
}

} // namespace vesk
