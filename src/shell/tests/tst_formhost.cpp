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
        QCOMPARE(ShowOrCreateForm<FListA>(), a);  // brought to front, not opened twice
        FListB* b = ShowOrCreateForm<FListB>(QStringLiteral("given"));
        QVERIFY(b != nullptr);
        QCOMPARE(b->text(), QString("given"));
        QCOMPARE(FormHost::current().forms().size(), 2);

        b->close();  // frees itself
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(FormHost::current().forms().size(), 1);
        FListB* again = ShowOrCreateForm<FListB>();
        QVERIFY(again != nullptr);
        QCOMPARE(again->text(), QString("B"));
        again->close();
        a->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void derivedClassCounts()
    {
        auto* child = new FListBChild;
        FormHost::current().addForm(child);
        QCOMPARE(ShowOrCreateForm<FListB>(), static_cast<FListB*>(child));
        child->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void commandsByClassName()
    {
        QVariantList got;
        QVERIFY(!FormCommandRegistered(QStringLiteral("TFMergeSomething")));
        QVERIFY(!RunFormCommand(QStringLiteral("TFMergeSomething"), {1, 2}));
        RegisterFormCommand(QStringLiteral("TFMergeSomething"), [&got](const QVariantList& args) { got = args; });
        QVERIFY(FormCommandRegistered(QStringLiteral("TFMergeSomething")));
        QVERIFY(RunFormCommand(QStringLiteral("TFMergeSomething"), {12, 30}));
        QCOMPARE(got, (QVariantList{12, 30}));
        // A class name is not a command of another case.
        QVERIFY(!RunFormCommand(QStringLiteral("tfmergesomething"), {}));
    }
};

VESK_GUI_TEST_MAIN(TestFormHost)
#include "tst_formhost.moc"
