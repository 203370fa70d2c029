/*
 * Passes events on to Qt inside a catch-all, and keeps one Qt translator in step with the
 * interface language. loadQtTexts swaps that translator, which qtTexts owns;
 * FollowInterfaceLanguageInQtTexts calls it once itself and then through the languageChanged
 * signal. The application object must exist by then, as the connection hangs on it.
 */
#include "Application.h"

#include "Prompter.h"

#include "platform/i18n/Translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace vesk {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowFailure();
        return false;
    }
}

namespace {
QTranslator* qtTexts = nullptr;

void loadQtTexts(const QString& language)
{
    // The old translator goes before the checks below, so a language without a file gets English,
    // not the previous language.
    if (qtTexts) {
        QCoreApplication::removeTranslator(qtTexts);
        delete qtTexts;
        qtTexts = nullptr;
    }
    if (language.isEmpty() || language.startsWith(u"en"))
        return; // Qt's texts are English
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    qtTexts = translator.release();
    QCoreApplication::installTranslator(qtTexts);
}
} // namespace

void FollowInterfaceLanguageInQtTexts()
{
    // Guards the connection: a second one would load the texts twice per switch.
    static bool following = false;
    loadQtTexts(i18n::Translations::instance().language());
    if (following)
        return;
    following = true;
    QObject::connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged,
                     QCoreApplication::instance(), [](const QString& code) { loadQtTexts(code); });
}

} // namespace vesk
