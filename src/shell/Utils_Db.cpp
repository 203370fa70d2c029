// The routines of Utils that run on the data module's connection.
#include "Utils.h"

#include "DataModule.h"
#include "Prompter.h"

#include <QRegularExpression>

namespace vesk {

namespace {
// Opens qAlter on one settings query for a token.
void openForToken(const QString& sql, const QString& token)
{
    // The result stays open in the shared qAlter, so the caller must copy what it needs and close
    // it before anything else uses that query.
    DM->qAlter.setSql(sql);
    DM->qAlter.setParam(u"token", token);
    DM->qAlter.open();
}
} // namespace

// It also stays with the session when it has to be opened again.
void SetJitOff()
{
    DM->PgConnection1.setSessionSetting(QStringLiteral("jit"), QStringLiteral("off"));
}
void SetJitOn()
{
    DM->PgConnection1.setSessionSetting(QStringLiteral("jit"), QStringLiteral("on"));
}

bool SettingExists(const QString& token)
{
    openForToken(QStringLiteral("SELECT COUNT(*) cnt FROM settings WHERE token=:token"), token);
    // COUNT yields one row even when nothing matches, so no test for an empty result is needed.
    const bool found = DM->qAlter.value(u"cnt").toLongLong() > 0;
    DM->qAlter.close();
    return found;
}

QString GetSetting(const QString& token)
{
    openForToken(QStringLiteral("SELECT value FROM settings WHERE token=:token"), token);
    // A missing token gives an empty string; SettingExists is what tells it from a stored empty
    // value.
    const QString value = DM->qAlter.isEmpty() ? QString() : DM->qAlter.text(u"value");
    DM->qAlter.close();
    return value;
}

void SetSetting(const QString& token, const QString& value)
{
    // One statement: two sessions storing the same token at once both succeed.
    DM->qAlter.setSql(QStringLiteral("INSERT INTO settings (token,value) VALUES (:token,:value) "
                                     "ON CONFLICT (token) DO UPDATE SET value = EXCLUDED.value"));
    DM->qAlter.setParam(u"token", token);
    DM->qAlter.setParam(u"value", value);
    DM->qAlter.exec();
}

bool GetSettingBool(const QString& token)
{
    // A missing token reads as false. The text is not trimmed, so a value with a stray space is
    // false too.
    const QString v = GetSetting(token).toUpper();
    return v == u"1" || v == u"OUI" || v == u"YES" || v == u"TRUE";
}

QString GetTranslation(const QString& language, const QString& context, const QString& token)
{
    // The greedy \w+ also takes underscores, so the prefix runs to the last underscore of the
    // leading word: "_a_b_Save" gives "Save". A token that does not match is kept whole.
    static const QRegularExpression prefix(QStringLiteral("^_\\w+_(.*)$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString fallback = token;
    fallback.replace(prefix, QStringLiteral("\\1"));

    db::Query& t = DM->qTranslations;
    // Opened on first use and left open, so later lookups search the same result.
    if (!t.isActive())
        t.open();
    if (t.locate({QStringLiteral("language"), QStringLiteral("context"), QStringLiteral("token")},
                 {language, context, token})) {
        // A row whose translation is empty shows the default text and is left as it is.
        const QString found = t.text(u"translation");
        return found.isEmpty() ? fallback : found;
    }
    try {
        t.append();
        t.setValue(u"language", language);
        t.setValue(u"context", context);
        t.setValue(u"token", token);
        t.setValue(u"translation", fallback);
        t.post();
    } catch (const std::exception& e) {
        // Drops the half-made row, so the shared query is not still in edit mode at the next
        // lookup.
        if (t.isEditing())
            t.cancel();
        ShowMessage(QStringLiteral("Erreur pendant l'enregistrement de la traduction de %1:%2:%3 : %4")
                        .arg(language, context, token, FailureText(e)),
                    MessageKind::Error);
        // The caller still gets the error after the message, and no fallback text is returned.
        throw;
    }
    return fallback;
}

} // namespace vesk
