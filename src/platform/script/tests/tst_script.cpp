#include "platform/script/Script.h"
#include "testsupport/TestMain.h"
using namespace vesk::script;
class TestScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothing() {}
};
VESK_TEST_MAIN(TestScript)
#include "tst_script.moc"
