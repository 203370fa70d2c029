// The program's own registrations against every name its windows ask for:
// each window class, command and record opener a source file asks the
// shell's registries for is registered as that kind, or waits in the one
// table below for the window that is not built yet.
#include "app/Registration.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Main.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <vector>

using namespace vesk;

namespace {

enum class Kind { Window, Command, Opener };

QString kindName(Kind k)
{
    switch (k) {
    case Kind::Window: return QStringLiteral("window");
    case Kind::Command: return QStringLiteral("command");
    case Kind::Opener: return QStringLiteral("record opener");
    }
    return {};
}

// Names asked for whose window no subsystem builds yet, each with the open
// issue that builds it. A row leaves the table when its window is
// registered (the test then fails until it does).
struct Waiting {
    const char* name;
    Kind kind;
    int issue;
};
// Empty while every window asked for is built.
const std::vector<Waiting> waitingNames = {};

// Call sites whose name is computed: the expression as written, and the
// names it can give (checked like any other).
struct Computed {
    const char* file;
    const char* expression;
    QStringList names;
};
QList<Computed> computedNames()
{
    QStringList ribbon;
    for (const ActionSpec& s : MainActions())
        if (s.kind != OpenKind::Own && s.windowClass)
            ribbon << QString::fromLatin1(s.windowClass);
    return {
        {"shell/Main.cpp", "cls", ribbon},
        {"shell/Main.cpp", "QString::fromLatin1(s.windowClass)", ribbon},
        {"lists/ListeBMDocs.cpp", "QStringLiteral(\"TFFicheBMdoc:\") + DocType", {"TFFicheBMdoc:D", "TFFicheBMdoc:F"}},
        // a listed row's columns: the record keys among them open their sheets
        {"admin/CheckRI.cpp", "qList.field(f).name", {"idoeu", "idad", "idcontrat", "idgroupe", "idbmdoc"}},
    };
}

struct Asked {
    QString name;
    Kind kind;
    QString where;
};

QString sourceRoot()
{
    return QStringLiteral(VESK_SOURCE_DIR);
}

QList<QPair<QString, QString>> programSources()
{
    QList<QPair<QString, QString>> files;
    QDirIterator it(sourceRoot(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    const QDir root(sourceRoot());
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = root.relativeFilePath(path);
        // the tests, the test support and the registries themselves
        if (rel.contains(u"/tests/") || rel.startsWith(u"testsupport/") || rel == u"shell/FormHost.h"
            || rel == u"shell/FormHost.cpp" || rel == u"shell/DataModule_Services.h"
            || rel == u"shell/DataModule_Services.cpp")
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.append({rel, QString::fromUtf8(f.readAll())});
    }
    return files;
}

// The first argument of the call whose opening parenthesis is at `open`.
QString firstArgument(const QString& text, qsizetype open)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"')
            inString = true;
        else if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u'}' || c == u']') && depth > 0)
            --depth;
        else if ((c == u',' || c == u')') && depth == 0)
            return text.mid(open + 1, i - open - 1).simplified();
    }
    return {};
}

} // namespace

class TestRegistrations : public QObject {
    Q_OBJECT

    QList<Asked> m_asked;
    QStringList m_unresolved;

private slots:
    void initTestCase()
    {
        RegisterAllSubsystems();
        const auto files = programSources();
        QVERIFY2(files.size() > 100, qPrintable(sourceRoot()));

        // Named constants: const QString Name = QStringLiteral("...").
        QHash<QString, QString> constants;
        const QRegularExpression constant(
            QStringLiteral("\\bconst QString (\\w+)\\s*=\\s*QStringLiteral\\(\"([^\"]*)\"\\)\\s*;"));
        for (const auto& [rel, text] : files)
            for (auto m = constant.globalMatch(text); m.hasNext();) {
                const auto hit = m.next();
                constants.insert(hit.captured(1), hit.captured(2));
            }

        const QRegularExpression call(QStringLiteral("(?<![\\w:.>])(ShowOrCreateForm|CreateForm|FormClassRegistered|"
                                                     "RunCommand|CommandRegistered|OpenRecordByKey)\\s*\\("));
        const QRegularExpression literal(
            QStringLiteral("^(?:QStringLiteral|QString::fromLatin1)?\\(?u?\"([^\"]*)\"\\)?$"));
        const QRegularExpression identifier(QStringLiteral("^(?:\\w+::)*(\\w+)$"));
        // a return type right before the name: the function's declaration
        const QRegularExpression declaration(QStringLiteral("(QWidget\\s*\\*|bool|void)\\s+$"));
        const QList<Computed> computed = computedNames();
        for (const auto& [rel, text] : files) {
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const auto hit = m.next();
                const QString fn = hit.captured(1);
                const Kind kind = fn == u"OpenRecordByKey"                            ? Kind::Opener
                                  : fn == u"RunCommand" || fn == u"CommandRegistered" ? Kind::Command
                                                                                      : Kind::Window;
                const QString arg = firstArgument(text, hit.capturedEnd(0) - 1);
                const int line = int(text.left(hit.capturedStart(0)).count(u'\n')) + 1;
                const QString where = rel + u':' + QString::number(line);
                // a declaration or definition, not a call
                const QString before = text.mid(qMax<qsizetype>(0, hit.capturedStart(0) - 12), 12);
                if (arg.startsWith(u"const ") || declaration.match(before).hasMatch())
                    continue;
                if (const auto l = literal.match(arg); l.hasMatch()) {
                    m_asked.append({l.captured(1), kind, where});
                    continue;
                }
                if (const auto id = identifier.match(arg); id.hasMatch() && constants.contains(id.captured(1))) {
                    m_asked.append({constants.value(id.captured(1)), kind, where});
                    continue;
                }
                bool known = false;
                for (const Computed& c : computed)
                    if (rel == QString::fromLatin1(c.file) && arg == QString::fromLatin1(c.expression)) {
                        known = true;
                        for (const QString& n : c.names)
                            m_asked.append({n, kind, where});
                    }
                if (!known)
                    m_unresolved << where + u' ' + arg;
            }
        }
        // The main window's own commands.
        m_asked.append({MainCommands::BulkImport, Kind::Command, QStringLiteral("shell/Main.h")});
        m_asked.append({MainCommands::Backup, Kind::Command, QStringLiteral("shell/Main.h")});
    }

    // A call whose name the test cannot read must be named in the table of
    // computed names, with the names it gives.
    void everyAskedNameIsRead()
    {
        QVERIFY2(m_unresolved.isEmpty(), qPrintable(m_unresolved.join(u'\n')));
        // the scan finds the calls it must (a broken scan would pass anything)
        QSet<QString> found;
        for (const Asked& a : std::as_const(m_asked))
            found << kindName(a.kind) + u' ' + a.name;
        for (const char* expected :
             {"record opener idoeu", "record opener idright", "window TFBMdocs:D", "window TfrmArboOeuvre",
              "command TFVerifReversements", "command TFBulletinJaune", "window TFCalculDeRentabilite",
              "command TFMatchRights", "window TFFicheBMdoc:F", "window TFAskReglement", "window TFExportCatalogueV3"})
            QVERIFY2(found.contains(QString::fromLatin1(expected)), expected);
    }

    void everyAskedNameIsRegisteredAsItsKind()
    {
        const QStringList windowList = RegisteredFormClasses();
        const QSet<QString> windows(windowList.cbegin(), windowList.cend());
        const QStringList commandList = RegisteredCommands();
        const QSet<QString> commands(commandList.cbegin(), commandList.cend());
        QHash<QString, const Waiting*> waiting;
        for (const Waiting& w : waitingNames)
            waiting.insert(QString::fromLatin1(w.name), &w);
        QStringList faults;
        QSet<QString> waitedFor;
        for (const Asked& a : std::as_const(m_asked)) {
            bool registered = false;
            switch (a.kind) {
            case Kind::Window: registered = windows.contains(a.name); break;
            case Kind::Command: registered = commands.contains(a.name); break;
            case Kind::Opener: registered = RecordOpenerRegistered(a.name); break;
            }
            if (registered)
                continue;
            const Waiting* w = waiting.value(a.name);
            if (w && w->kind == a.kind) {
                waitedFor << a.name;
                continue;
            }
            const bool otherKind = windows.contains(a.name) || commands.contains(a.name);
            faults << a.where + QStringLiteral(": ") + kindName(a.kind) + u' ' + a.name
                          + (otherKind ? QStringLiteral(" is registered as the other kind")
                                       : QStringLiteral(" is not registered"));
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // the table holds only what is still waiting and still asked for
        for (const Waiting& w : waitingNames) {
            const QString name = QString::fromLatin1(w.name);
            QVERIFY2(!windows.contains(name) && !commands.contains(name),
                     qPrintable(name + QStringLiteral(" is built now: take it out of the waiting names")));
            QVERIFY2(waitedFor.contains(name), qPrintable(name + QStringLiteral(" is asked for by no window")));
        }
    }

    // Each name is one kind: no window class is also a command.
    void eachNameHasOneKind()
    {
        const QStringList windows = RegisteredFormClasses();
        for (const QString& c : RegisteredCommands())
            QVERIFY2(!windows.contains(c), qPrintable(c));
    }
};

VESK_TEST_MAIN(TestRegistrations)
#include "tst_registrations.moc"
