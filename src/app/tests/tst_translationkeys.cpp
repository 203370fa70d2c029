// The program's translatable texts as a whole: every key of the key table
// registered once with its French text, an English text for every
// registered key, and the same markers, in the same order, in both.
#include "app/Registration.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "shell/FormHost.h"
#include "testsupport/TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <vector>

using namespace vesk;

namespace {

// Keys of the table whose text no built unit of the program shows yet,
// with the open issue that brings the unit (or renames its texts to the
// key). A row leaves the table when the key is registered: the test fails
// until it does.
struct Waiting {
    const char* key;
    int issue;
};
const std::vector<Waiting> waitingKeys = {
#include "waiting-keys.inc"
};

QStringList keyTable()
{
    QFile f(QStringLiteral(VESK_KEY_TABLE));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString k = line.trimmed();
        if (!k.isEmpty() && !k.startsWith(u'#'))
            keys << k;
    }
    return keys;
}

// "%s" and "%d" in their order; "%%" is a per-cent sign.
QStringList markers(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("%[%sd]"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString m = it.next().captured();
        if (m != u"%%")
            out << m;
    }
    return out;
}

QString folded(const QString& key)
{
    return key.toCaseFolded();
}

// What the program's sources (tests aside) declare: the keys of their
// resource strings, the units that build keys of their own ("@Main."
// in a window's code), and the window classes.
struct Sources {
    QSet<QString> keys;  // folded
    QSet<QString> units; // folded "@unit."
};
Sources scanSources()
{
    static const QRegularExpression declared(
        QStringLiteral("VESK_RESOURCESTRING\\(\\s*(\\w+)\\s*,\\s*(\\w+)\\s*,\\s*\""));
    static const QRegularExpression built(QStringLiteral("\"(@\\w+\\.)"));
    // a window the program shows by a command, not by its registered
    // class, has its captions keyed by its class
    static const QRegularExpression window(
        QStringLiteral("class\\s+(T\\w+)\\s*:\\s*public\\s+Q(?:Widget|Dialog|MainWindow)\\b"));
    Sources out;
    QDirIterator it(QStringLiteral(VESK_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(u"/tests/") || path.contains(u"/testsupport/"))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = declared.globalMatch(text); m.hasNext();) {
            const auto d = m.next();
            out.keys.insert(folded(u'@' + d.captured(1) + u'.' + d.captured(2)));
        }
        for (auto m = built.globalMatch(text); m.hasNext();)
            out.units.insert(folded(m.next().captured(1)));
        for (auto m = window.globalMatch(text); m.hasNext();)
            out.units.insert(folded(u'@' + m.next().captured(1) + u'.'));
    }
    return out;
}

} // namespace

class TestTranslationKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        RegisterAllSubsystems();
        i18n::Translations& t = i18n::Translations::instance();
        QVERIFY(t.loadFile(QStringLiteral("en"), QStringLiteral(VESK_ENGLISH_TEXTS)) > 0);
        for (const i18n::ResourceString* s : i18n::RegisteredResourceStrings())
            m_registered.insert(folded(s->key()), s);
        m_sources = scanSources();
        // the scan reads what the program registers
        QVERIFY(m_sources.keys.size() >= m_registered.size() / 2);
    }

    // Every key the sources declare, linked into this test or not.
    void englishForEveryDeclaredKey()
    {
        const i18n::Translations& t = i18n::Translations::instance();
        QStringList withoutEnglish;
        for (const QString& k : std::as_const(m_sources.keys))
            if (t.text(QStringLiteral("en"), k).isEmpty())
                withoutEnglish << k;
        withoutEnglish.sort();
        QVERIFY2(withoutEnglish.isEmpty(),
                 qPrintable(QString::number(withoutEnglish.size())
                            + QStringLiteral(" declared key(s) without English text: ") + withoutEnglish.join(u", ")));
    }

    void keyTable()
    {
        const QStringList keys = ::keyTable();
        QCOMPARE(keys.size(), 1154);
        QSet<QString> seen;
        QStringList twice;
        for (const QString& k : keys) {
            QVERIFY2(k.startsWith(u'@') && k.count(u'.') == 1, qPrintable(k));
            if (seen.contains(folded(k)))
                twice << k;
            seen.insert(folded(k));
        }
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(u", ")));

        QSet<QString> waiting;
        QStringList waitingButThere, waitingNotInTable;
        for (const Waiting& w : waitingKeys) {
            const QString k = QString::fromLatin1(w.key);
            waiting.insert(folded(k));
            if (m_registered.contains(folded(k)) || m_sources.keys.contains(folded(k)))
                waitingButThere << k + QStringLiteral(" (issue ") + QString::number(w.issue) + u')';
            if (!seen.contains(folded(k)))
                waitingNotInTable << k;
        }
        QVERIFY2(waitingButThere.isEmpty(), qPrintable(QStringLiteral("registered now, remove from the waiting table: ")
                                                       + waitingButThere.join(u", ")));
        QVERIFY2(waitingNotInTable.isEmpty(), qPrintable(waitingNotInTable.join(u", ")));

        QStringList absent;
        for (const QString& k : keys)
            if (!m_registered.contains(folded(k)) && !m_sources.keys.contains(folded(k))
                && !waiting.contains(folded(k)))
                absent << k;
        QVERIFY2(absent.isEmpty(), qPrintable(QStringLiteral("keys no unit registers: ") + absent.join(u", ")));
    }

    // A key registered by two units is one text: both must give the same
    // French text, or one of them would show the other's words.
    void sameFrenchTextUnderOneKey()
    {
        QHash<QString, QString> french;
        QStringList differ;
        for (const i18n::ResourceString* s : i18n::RegisteredResourceStrings()) {
            QVERIFY2(!s->frenchDefault().trimmed().isEmpty(), qPrintable(s->key()));
            const QString k = folded(s->key());
            const auto it = french.constFind(k);
            if (it == french.constEnd())
                french.insert(k, s->frenchDefault());
            else if (*it != s->frenchDefault())
                differ << s->key();
        }
        QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u", ")));
    }

    void englishForEveryKey()
    {
        const i18n::Translations& t = i18n::Translations::instance();
        QStringList withoutEnglish, otherMarkers;
        for (const i18n::ResourceString* s : std::as_const(m_registered)) {
            const QString en = t.text(QStringLiteral("en"), s->key());
            if (en.isEmpty()) {
                withoutEnglish << s->key();
                continue;
            }
            if (markers(en) != markers(s->frenchDefault()))
                otherMarkers << s->key();
        }
        withoutEnglish.sort(Qt::CaseInsensitive);
        otherMarkers.sort(Qt::CaseInsensitive);
        QVERIFY2(withoutEnglish.isEmpty(),
                 qPrintable(QString::number(withoutEnglish.size()) + QStringLiteral(" key(s) without English text: ")
                            + withoutEnglish.join(u", ")));
        QVERIFY2(otherMarkers.isEmpty(), qPrintable(QStringLiteral("English text with other markers than the French: ")
                                                    + otherMarkers.join(u", ")));
    }

    // An English line whose key nothing registers is a text no one sees
    // (a misspelt key, or a text left behind by a rename). Window captions
    // are keyed by the window's registered class, and a few windows build
    // keys of their own.
    void noEnglishTextWithoutItsKey()
    {
        const QStringList forms = RegisteredFormClasses();
        QSet<QString> formPrefixes;
        for (const QString& c : forms)
            formPrefixes.insert(folded(u'@' + c + u'.'));
        QFile f(QStringLiteral(VESK_ENGLISH_TEXTS));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList orphans;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            if (!line.startsWith(u'@'))
                continue;
            const QString k = line.section(u'\t', 0, 0);
            const QString unit = folded(k.section(u'.', 0, 0) + u'.');
            if (!m_registered.contains(folded(k)) && !m_sources.keys.contains(folded(k)) && !formPrefixes.contains(unit)
                && !m_sources.units.contains(unit))
                orphans << k;
        }
        QVERIFY2(orphans.isEmpty(), qPrintable(orphans.join(u", ")));
    }

private:
    QHash<QString, const i18n::ResourceString*> m_registered; // folded key
    Sources m_sources;
};

VESK_TEST_MAIN(TestTranslationKeys)
#include "tst_translationkeys.moc"
