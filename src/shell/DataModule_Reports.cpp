// Reports as the data module serves them to every window: their texts in
// the interface language, and their preview.
#include "DataModule_Services.h"

#include "Prompter.h"

#include "platform/i18n/Translations.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"

namespace vesk {

// Replaces the texts of a report's named elements with those of the current language. With prefix
// "Rpt", element "Title" is looked up as Rpt.Title.Memo.UTF8W.
void TranslateReport(report::Report& report, const QString& prefix)
{
    const i18n::Translations& t = i18n::Translations::instance();
    const QString language = t.language();
    report.forEachText([&](report::TextElement& e) {
        if (e.name.isEmpty())
            return;
        const QString key = prefix + QLatin1Char('.') + e.name + QStringLiteral(".Memo.UTF8W");
        const QString text = t.text(language, key);
        // An empty result, or the key itself, counts as no translation, and the element keeps its
        // designed text.
        if (!text.isEmpty() && text != key)
            e.text = text;
    });
}

void ShowReport(report::PreparedReport prepared, bool modal)
{
    auto* w = new report::ReportPreview(std::move(prepared));
    // The window frees itself when closed, so `w` must not be used after exec() returns.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->showError = [](const QString& message) { ShowMessage(message, MessageKind::Error); };
    w->showDone = [](const QString& message) {
        ShowMessage(message, MessageKind::Information, QStringLiteral("Exporter en PDF"));
    };
    if (modal)
        w->exec();
    else
        w->show();
}

} // namespace vesk
