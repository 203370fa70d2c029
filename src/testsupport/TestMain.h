#pragma once
// Test entry points. A test that makes widgets runs offscreen unless a
// display is given; the locale is pinned to French (decimal comma). The
// window entry point exists only for a test that links Qt Widgets, the
// painting one for a test that links Qt Gui.

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#define VESK_TEST_ENVIRONMENT()                                                                                        \
    do {                                                                                                               \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));                                                \
        /* never the real user's preferences */                                                                        \
        static QTemporaryDir vesk_test_config;                                                                         \
        qputenv("XDG_CONFIG_HOME", vesk_test_config.path().toLocal8Bit());                                             \
    } while (0)

#define VESK_TEST_MAIN(TestObject)                                                                                     \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        VESK_TEST_ENVIRONMENT();                                                                                       \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

#ifdef QT_GUI_LIB
#include <QGuiApplication>

// For a test that paints (fonts, PDF writers, images) but makes no widget.
#define VESK_PAINT_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        VESK_TEST_ENVIRONMENT();                                                                                       \
        QGuiApplication app(argc, argv);                                                                               \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
#endif

#ifdef QT_WIDGETS_LIB
#include <QApplication>

// With the application class given: the program's own one, for the tests
// of what it handles.
#define VESK_GUI_TEST_MAIN_WITH(TestObject, ApplicationClass)                                                          \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        VESK_TEST_ENVIRONMENT();                                                                                       \
        /* Qt's own dialogs, which a test can find and answer */                                                       \
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);                                                       \
        ApplicationClass app(argc, argv);                                                                              \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

#define VESK_GUI_TEST_MAIN(TestObject) VESK_GUI_TEST_MAIN_WITH(TestObject, QApplication)
#endif
