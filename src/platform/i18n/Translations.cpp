/*
 * Holds the translation tables and drives a language switch. Texts enter through setText or
 * loadFile under folded keys, and text() folds again on reading, so both sides must use the same
 * fold. A switch sets the language first, since the refresh of the resource strings reads it back,
 * and emits the signal last.
 */
#include "Translations.h"

#include "ResourceString.h"

#include <QFile>

namespace vesk::i18n {

namespace {
QString unescape(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A lone backslash at the end of the text is kept; an unknown pair such as "\x" also keeps
        // both its characters.
        if (c != QLatin1Char('\\') || i + 1 == s.size()) {
            out += c;
            continue;
        }
        const QChar n = s[++i];
        switch (n.unicode()) {
        case u'n': out += QLatin1Char('\n'); break;
        case u'r': out += QLatin1Char('\r'); break;
        case u't': out += QLatin1Char('\t'); break;
        case u'\\': out += QLatin1Char('\\'); break;
        default:
            out += c;
            out += n;
            break;
        }
    }
    return out;
}
} // namespace

Translations& Translations::instance()
{
    static Translations* t = new Translations; // lives as long as the program
    return *t;
}

void Translations::setLanguage(const QString& code)
{
    m_language = code;
    TranslateResourceStrings();
    Q_EMIT languageChanged(code);
}

void Translations::setText(const QString& language, const QString& key, const QString& text)
{
    if (text.isEmpty())
        m_tables[language].remove(fold(key));
    else
        m_tables[language].insert(fold(key), text);
}

int Translations::loadFile(const QString& language, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString content = QString::fromUtf8(f.readAll());
    // Loading adds to the language's present table, and a later line replaces an earlier text of
    // the same key. The count is of accepted lines, so a key given twice counts twice.
    QHash<QString, QString>& table = m_tables[language];
    int count = 0;
    for (QStringView line : QStringView(content).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Skips a line without a tab (-1) and one whose key is empty (0).
        if (tab <= 0)
            continue;
        const QString text = unescape(line.mid(tab + 1));
        if (text.isEmpty())
            continue;
        table.insert(fold(line.left(tab).toString()), text);
        ++count;
    }
    return count;
}

void Translations::clear()
{
    m_tables.clear();
}

QString Translations::text(const QString& language, const QString& key) const
{
    const auto t = m_tables.constFind(language);
    if (t == m_tables.constEnd())
        return {};
    return t->value(fold(key));
}

QString Translations::lookup(const QString& key) const
{
    QString t = text(m_language, key);
    if (t.isEmpty())
        if (const ResourceString* s = FindResourceString(key))
            t = s->frenchDefault();
    return t;
}

QString LookupKey(const QString& key)
{
    return Translations::instance().lookup(key);
}

} // namespace vesk::i18n
