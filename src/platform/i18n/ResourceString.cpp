/*
 * Keeps the process-wide list of live resource strings and refreshes their texts from the
 * translation tables. Registrars add and remove entries; a hash beside the list answers lookups by
 * folded key, and the two must change together. TranslateResourceStrings walks the list and writes
 * each new text into the string itself, which is why a table change shows only after the next
 * walk.
 */
#include "ResourceString.h"

#include "Translations.h"

#include <QHash>
#include <QList>

namespace vesk::i18n {

namespace {
struct Registry {
    QList<ResourceString*> strings;
    QHash<QString, ResourceString*> byKey; // folded key -> first registered
};

// Made on first use and never destroyed, so that registration and
// unregistration work whatever the order of static construction and
// destruction.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

QString fold(const QString& key)
{
    return key.toCaseFolded();
}
} // namespace

ResourceStringRegistrar::ResourceStringRegistrar(ResourceString& s) : m_string(s)
{
    Registry& r = registry();
    r.strings.append(&s);
    const QString k = fold(s.key());
    if (!r.byKey.contains(k))
        r.byKey.insert(k, &s);
}

ResourceStringRegistrar::~ResourceStringRegistrar()
{
    Registry& r = registry();
    r.strings.removeOne(&m_string);
    const QString k = fold(m_string.key());
    // A string whose key was already taken never owned the hash entry, so its removal leaves the
    // entry alone. When the owner goes, the earliest remaining string with the same folded key
    // takes over: with A and B both under one key, dropping A makes lookups find B.
    if (r.byKey.value(k) == &m_string) {
        r.byKey.remove(k);
        for (ResourceString* other : std::as_const(r.strings))
            if (fold(other->key()) == k) {
                r.byKey.insert(k, other);
                break;
            }
    }
}

const ResourceString* FindResourceString(const QString& key)
{
    return registry().byKey.value(fold(key), nullptr);
}

int RegisteredResourceStringCount()
{
    return int(registry().strings.size());
}

QList<const ResourceString*> RegisteredResourceStrings()
{
    QList<const ResourceString*> out;
    out.reserve(registry().strings.size());
    for (const ResourceString* s : std::as_const(registry().strings))
        out.append(s);
    return out;
}

QString ExpandDefaultEscapes(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only "\n" and "\t" are rewritten. A backslash before another character, or at the very
        // end of the text, is copied as it stands.
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void TranslateResourceStrings()
{
    const Translations& t = Translations::instance();
    const QString language = t.language();
    const bool programLanguage = language == Translations::defaultLanguage();
    for (ResourceString* s : std::as_const(registry().strings)) {
        // The program's own language holds every text: its table first,
        // else the text written in the code. Another language that lacks
        // the key keeps the text the string has now.
        QString answer = t.text(language, s->key());
        if (answer.isEmpty())
            answer = ExpandDefaultEscapes(programLanguage ? s->frenchDefault() : s->text());
        s->setText(answer);
    }
}

QString ResourceString::format(std::initializer_list<QString> args) const
{
    const QString fmt = text();
    QString out;
    auto arg = args.begin();
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == u'%' && i + 1 < fmt.size()) {
            const QChar k = fmt[i + 1];
            if (k == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            // Arguments are taken left to right, whichever of the two letters marks the place.
            // Once they run out, further markers are copied literally, and surplus arguments are
            // dropped. Inserted text goes straight to the output and is not scanned, so "Error %s:
            // %d" with "50%d" and "7" gives "Error 50%d: 7".
            if ((k == u's' || k == u'd') && arg != args.end()) {
                out += *arg++;
                ++i;
                continue;
            }
        }
        out += fmt[i];
    }
    return out;
}

} // namespace vesk::i18n
