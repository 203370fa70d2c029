#pragma once
// The translation layer: per language, a table of texts by key ("@unit.id"
// for resource strings and field captions), the current interface language,
// and the signal by which windows follow a switch. Used from the
// user-interface thread; a switch must not race a background task that
// reads resource strings.

#include <QHash>
#include <QObject>
#include <QString>

namespace vesk::i18n {

class Translations final : public QObject {
    Q_OBJECT
public:
    static Translations& instance();

    // The language of the program's own texts.
    static QString defaultLanguage() { return QStringLiteral("fr"); }

    QString language() const { return m_language; }
    // Makes `code` current: re-reads every resource string
    // (TranslateResourceStrings), then emits languageChanged, so that the
    // windows that follow find the new texts already in place.
    void setLanguage(const QString& code);

    // Registers a text in code; an empty text removes the key's text.
    void setText(const QString& language, const QString& key, const QString& text);
    // Reads a table file: UTF-8, one "key<TAB>text" a line, in the text
    // "\n", "\r", "\t" and "\\" for line feed, return, tab and backslash;
    // blank lines and lines beginning with "#" are skipped. Returns the
    // number of texts read, or -1 when the file cannot be opened.
    int loadFile(const QString& language, const QString& path);
    // Drops every table.
    void clear();

    // The text of a key in a language, keys compared without regard to
    // case; empty when the language has no text for it.
    QString text(const QString& language, const QString& key) const;
    // The text in the current language; a registered resource string with
    // no text there gives its French default; any other key an empty text.
    QString lookup(const QString& key) const;

Q_SIGNALS:
    void languageChanged(const QString& code);

private:
    Translations() = default;
    static QString fold(const QString& key) { return key.toCaseFolded(); }

    QString m_language = defaultLanguage();
    QHash<QString, QHash<QString, QString>> m_tables; // language -> folded key -> text
};

// The text of a key in the current language (see Translations::lookup).
QString LookupKey(const QString& key);

} // namespace vesk::i18n
