#pragma once
// Translatable resource strings. Each is registered under the key
// "@" + unit + "." + identifier with its French text as the default, and
// reads as the text of the current interface language once
// TranslateResourceStrings() has run for it.
//
//   // in the unit's header
//   VESK_DECLARE_RESOURCESTRING(Msg_ReadingParameters);
//   // in the unit's source, in the same namespace
//   VESK_RESOURCESTRING(DataModule, Msg_ReadingParameters, "Lecture des paramètres...");
//
// The object is constant-initialised, so it gives its French text even
// when another translation unit's static initialiser uses it before its own
// registration has run.

#include <QList>
#include <QString>

#include <initializer_list>

namespace vesk::i18n {

class ResourceString {
public:
    constexpr ResourceString(const char16_t* key, const char16_t* frenchDefault) : m_key(key), m_default(frenchDefault)
    {}
    ResourceString(const ResourceString&) = delete;
    ResourceString& operator=(const ResourceString&) = delete;

    // The text in the current language.
    QString text() const { return m_text.isNull() ? QString::fromUtf16(m_default) : m_text; }
    operator QString() const { return text(); }
    QString key() const { return QString::fromUtf16(m_key); }
    // The text with its "%s" and "%d" markers replaced by the arguments in
    // order ("%%" stands for "%").
    QString format(std::initializer_list<QString> args) const;
    QString frenchDefault() const { return QString::fromUtf16(m_default); }

    // Called by the registrar and by TranslateResourceStrings; an empty text
    // brings back the French default.
    void setText(const QString& text) { m_text = text; }

private:
    const char16_t* m_key;
    const char16_t* m_default;
    QString m_text;
};

// Registers a resource string for as long as it lives.
class ResourceStringRegistrar {
public:
    explicit ResourceStringRegistrar(ResourceString& s);
    ~ResourceStringRegistrar();
    ResourceStringRegistrar(const ResourceStringRegistrar&) = delete;
    ResourceStringRegistrar& operator=(const ResourceStringRegistrar&) = delete;

private:
    ResourceString& m_string;
};

// The registered string with this key (compared without regard to case),
// or null.
const ResourceString* FindResourceString(const QString& key);
// How many are registered.
int RegisteredResourceStringCount();
// Every registered string, in the order of registration (a key that two
// units register appears twice).
QList<const ResourceString*> RegisteredResourceStrings();
// Re-reads every registered resource string from the current language. A
// key that language has no text for keeps the text it has (in French, the
// text written in the code); in a kept text the two characters "\n" and
// "\t" become a line break and a tab.
void TranslateResourceStrings();
// The text with "\n" and "\t" (two characters each) turned into a line
// break and a tab.
QString ExpandDefaultEscapes(const QString& text);

} // namespace vesk::i18n

#define VESK_DECLARE_RESOURCESTRING(Ident) extern ::vesk::i18n::ResourceString Ident

#define VESK_RESOURCESTRING(Unit, Ident, Text)                                                                         \
    constinit ::vesk::i18n::ResourceString Ident{u"@" #Unit "." #Ident, u"" Text};                                     \
    [[maybe_unused]] static const ::vesk::i18n::ResourceStringRegistrar Ident##_registrar                              \
    {                                                                                                                  \
        Ident                                                                                                          \
    }
