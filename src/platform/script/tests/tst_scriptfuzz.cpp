#include "platform/script/Script.h"
#include "testsupport/TestMain.h"
using namespace vesk::script;
class TestScriptFuzz : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothing() {}
};
VESK_TEST_MAIN(TestScriptFuzz)
#include "tst_scriptfuzz.moc"
