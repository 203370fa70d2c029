/*
 * Checks the two registries of FormHost: open windows looked up by class, and commands looked up
 * by name. ShowOrCreateForm returns the open window of a class or creates one with the arguments
 * given, and a closed window leaves the list once it is deleted. Both registries outlive a test,
 * so each test closes its windows and removes its commands.
 */
#include "shell/FormHost.h"
#include "testsupport/TestMain.h"

#include <QLabel>

using namespace vesk;

namespace {
class FListA : public QLabel {
    Q_OBJECT
public:
    FListA() : QLabel(QStringLiteral("A")) {}
};
class FListB : public QLabel {
    Q_OBJECT
public:
    // The default text tells a window made without arguments from one made with "given".
    explicit FListB(const QString& t = QStringLiteral("B")) : QLabel(t) {}
};
class FListBChild : public FListB {
    Q_OBJECT
};
} // namespace

class TestFormHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneWindowPerClass()
    {
        FListA* a = ShowOrCreateForm<FListA>();
        QVERIFY(a->isVisible());
        QCOMPARE(ShowOrCreateForm<FListA>(), a); // brought to front, not opened twice
        FListB* b = ShowOrCreateForm<FListB>(QStringLiteral("given"));
        QVERIFY(b != nullptr);
        QCOMPARE(b->text(), QString("given"));
        QCOMPARE(FormHost::current().forms().size(), 2);

        b->close(); // frees itself
        // Closing only schedules the deletion. No event loop runs here, so the event is delivered
        // by hand; until then the window would still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(FormHost::current().forms().size(), 1);
        FListB* again = ShowOrCreateForm<FListB>();
        QVERIFY(again != nullptr);
        // "B" and not "given" proves that this is a new window and not the closed one.
        QCOMPARE(again->text(), QString("B"));
        again->close();
        a->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void derivedClassCounts()
    {
        auto* child = new FListBChild;
        // Added by hand, so the look-up for FListB has only an object of the derived class to
        // find.
        FormHost::current().addForm(child);
        QCOMPARE(ShowOrCreateForm<FListB>(), static_cast<FListB*>(child));
        child->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Commands by name: run with their window and arguments, replaced by a
    // later registration, taken away by an empty handler.
    void commands()
    {
        QLabel owner;
        QStringList calls;
        QVERIFY(!CommandRegistered("Probe"));
        QVERIFY(!RunCommand("Probe", &owner));
        // The handler captures local variables by reference, so it must be gone from the registry
        // before this function returns.
        RegisterCommand("Probe", [&](QWidget* w, const QVariantList& arguments) {
            QStringList texts;
            for (const QVariant& a : arguments)
                texts << a.toString();
            calls << (w == &owner ? "owner" : "other") + QString(":") + texts.join(',');
        });
        QVERIFY(CommandRegistered("Probe"));
        QVERIFY(!CommandRegistered("probe")); // names are exact
        QVERIFY(RunCommand("Probe", &owner, {"a.backup", 12}));
        // Without a window the handler still runs and gets a null pointer, recorded as "other"
        // with no arguments.
        QVERIFY(RunCommand("Probe", nullptr));
        QCOMPARE(calls, (QStringList{"owner:a.backup,12", "other:"}));

        // A command that replaces itself while it runs finishes as it began.
        RegisterCommand("Probe", [&](QWidget*, const QVariantList&) {
            // Replaces the handler that is running. Its captures must survive this, since the next
            // line still uses calls.
            RegisterCommand("Probe", [&](QWidget*, const QVariantList&) { calls << "second"; });
            calls << "first";
        });
        QVERIFY(RunCommand("Probe", &owner));
        QVERIFY(RunCommand("Probe", &owner));
        // The first two entries come from the earlier handler, so the comparison starts at index
        // 2.
        QCOMPARE(calls.mid(2), (QStringList{"first", "second"}));

        RegisterCommand("Probe", {});
        QVERIFY(!CommandRegistered("Probe"));
        QVERIFY(!RunCommand("Probe", &owner));
        // Still 2 + 2 entries: the run after the removal called nothing.
        QCOMPARE(calls.size(), 4);
    }
};

VESK_GUI_TEST_MAIN(TestFormHost)
#include "tst_formhost.moc"
