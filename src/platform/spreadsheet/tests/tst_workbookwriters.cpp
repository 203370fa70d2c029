#include "testsupport/TestMain.h"
class TestWorkbookWriters : public QObject { Q_OBJECT };
VESK_TEST_MAIN(TestWorkbookWriters)
#include "tst_workbookwriters.moc"
