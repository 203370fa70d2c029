/*
 * Checks the code page routines, the day-count dates and the failure texts against fixed tables
 * and round trips. Data-driven tests come in pairs: the _data method fills rows, and the method of
 * the same name runs once per row. The failure test throws real exceptions, because FailureText()
 * without an argument reads the exception being handled at that moment.
 */
#include "platform/core/Ansi.h"
#include "platform/core/DelphiDate.h"
#include "platform/core/Failure.h"
#include "testsupport/TestMain.h"

using namespace vesk;

namespace {
// A failure whose what() carries a code beside the message, as the
// database error's does.
class CodedFailure : public Failure {
public:
    // The two texts differ, so a test can tell whether message() or what() was returned.
    CodedFailure() : Failure(QStringLiteral("clé en double"), QStringLiteral("23505: clé en double")) {}
};

// Names what raise() in failureText() has to throw, since a table row can carry a value but not an
// act of throwing.
enum class Thrown { Failure, Coded, Derived, Standard, BadAlloc, NotAnException, Nothing };
} // namespace

// Thrown is a column type of failureText_data(), so it must be known to the meta-type system; the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Thrown)

class TestCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ansiEveryByte()
    {
        // Every defined byte comes back as itself; the undefined ones as '?'.
        const QList<int> undefined{0x81, 0x8D, 0x8F, 0x90, 0x9D};
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            const QString u = fromAnsi(one);
            QCOMPARE(u.size(), 1);
            if (undefined.contains(b)) {
                QCOMPARE(u, QString("?"));
                // The character with the byte's own number, such as U+0081 for 0x81, must not slip
                // through as that byte.
                QCOMPARE(toAnsi(QString(QChar(char16_t(b)))), QByteArray("?"));
            } else {
                QCOMPARE(toAnsi(u), one);
            }
        }
    }

    void ansiEveryByteInLongTexts()
    {
        // Texts read sixteen bytes at a time: every byte at every place of
        // such a run, among plain bytes, reads as it does alone.
        for (int b = 0; b < 256; ++b)
            for (int at = 0; at < 40; at += 3) {
                // Forty bytes make two runs of sixteen and a rest of eight, so the places from 0
                // to 39 reach both runs and the tail.
                QByteArray bytes(40, 'x');
                bytes[at] = char(b);
                QString expected(40, u'x');
                // The one-byte reading serves as the reference here; ansiEveryByte() checks it
                // separately.
                expected[at] = fromAnsi(QByteArray(1, char(b))).at(0);
                QCOMPARE(fromAnsi(bytes), expected);
            }
    }

    void ansiText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("latin") << QString("Élégie à Noël") << QByteArray("\xC9l\xE9gie \xE0 No\xEBl");
        QTest::newRow("euro and quotes") << QString("€ ‚ƒ„…†‡ˆ‰Š‹Œ Ž ‘’“”•–—˜™š›œ žŸ")
                                         << QByteArray("\x80 \x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C \x8E "
                                                       "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C \x9E\x9F");
        QTest::newRow("outside") << QString("Ā ж 漢") << QByteArray("? ? ?");
        // Bytes 0x80 and 0x9F are defined, but they stand for € and Ÿ; the control characters with
        // those numbers have no byte.
        QTest::newRow("C1 controls are not cp1252") << QString(QChar(0x80)) + QChar(0x9F) << QByteArray("??");
        // The literal is cut before "b" because a hex escape takes every hex digit that follows,
        // and b is one.
        QTest::newRow("surrogate pair is one char") << QString::fromUtf8("a\xF0\x9F\x8E\xB5"
                                                                         "b")
                                                    << QByteArray("a?b");
    }
    void ansiText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(toAnsi(text), bytes);
        // Compared with the decoded bytes and not with the text, since a lossy row does not come
        // back: "Ā ж 漢" returns as "? ? ?".
        QCOMPARE(throughAnsi(text), fromAnsi(bytes));
    }

    void delphiDates_data()
    {
        QTest::addColumn<QDateTime>("dt");
        QTest::addColumn<double>("value");
        QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("noon next day") << QDateTime(QDate(1899, 12, 31), QTime(12, 0)) << 1.5;
        // Day -1 and a quarter day give -1 - 0.25. Back again, -108000000 ms divided by 86400000
        // is -1 toward zero, and the remainder's size, 21600000 ms, is 06:00.
        QTest::newRow("before epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
        QTest::newRow("y2k") << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << 36526.0;
        QTest::newRow("modern") << QDateTime(QDate(2024, 2, 29), QTime(18, 0)) << 45351.75;
    }
    void delphiDates()
    {
        QFETCH(QDateTime, dt);
        QFETCH(double, value);
        QCOMPARE(DateTimeToDelphi(dt), value);
        QCOMPARE(DelphiToDateTime(value), dt);
    }

    // Day 0 and whole days from it, the program's one reading of a day count.
    void delphiDays_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QDate>("date");
        QTest::newRow("day 0") << qint64(0) << QDate(1899, 12, 30);
        QTest::newRow("next day") << qint64(1) << QDate(1899, 12, 31);
        QTest::newRow("day before") << qint64(-1) << QDate(1899, 12, 29);
        QTest::newRow("first of 1900") << qint64(2) << QDate(1900, 1, 1);
        // Spreadsheets count a 29 February 1900 that never existed, so their serial numbers agree
        // with this day count from 61 on.
        QTest::newRow("workbook 1900-03-01") << qint64(61) << QDate(1900, 3, 1);
        QTest::newRow("y2k") << qint64(36526) << QDate(2000, 1, 1);
        QTest::newRow("leap day") << qint64(45351) << QDate(2024, 2, 29);
        // 2415019 - 693593 is Julian day 1721426, which shows that large negative counts work too.
        QTest::newRow("first of year 1") << qint64(-693593) << QDate(1, 1, 1);
    }
    void delphiDays()
    {
        QFETCH(qint64, days);
        QFETCH(QDate, date);
        QCOMPARE(DelphiDayToDate(days), date);
        // At midnight the fraction is zero, so the value must be the whole day count on either
        // side of day 0.
        QCOMPARE(DateTimeToDelphi(QDateTime(date, QTime(0, 0))), double(days));
        QCOMPARE(DelphiEpoch(), QDate(1899, 12, 30));
    }

    // A time of day is seldom an exact binary fraction, so the round trip relies on rounding to
    // the millisecond. For 2.0 - 1e-10 the product is about 172799999.991 ms, which rounds to
    // 172800000: day 2, time 0.
    void delphiRoundsToMillisecond()
    {
        const QDateTime dt(QDate(2023, 5, 17), QTime(13, 45, 12, 345));
        QCOMPARE(DelphiToDateTime(DateTimeToDelphi(dt)), dt);
        // Just before midnight rounds into the next day, not to 24:00.
        QCOMPARE(DelphiToDateTime(2.0 - 1e-10), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        // NaN has no integer value, so it must be turned away before the conversion to
        // milliseconds.
        QVERIFY(!DelphiToDateTime(qQNaN()).isValid());
        QCOMPARE(DateTimeToDelphi(QDateTime()), 0.0);
    }

    // What users see of each kind of thing thrown, caught as an exception
    // and caught by catch (...).
    void failureText_data()
    {
        // "text" is what FailureText() must give; "what" is the exception's own what(), left empty
        // where there is none to compare.
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::newRow("failure") << Thrown::Failure << "Fichier introuvable : é.csv"
                                 << "Fichier introuvable : é.csv";
        QTest::newRow("code only in what()") << Thrown::Coded << "clé en double"
                                             << "23505: clé en double";
        QTest::newRow("derived class") << Thrown::Derived << "refusé"
                                       << "refusé";
        QTest::newRow("standard exception, UTF-8") << Thrown::Standard << "Index hors limites (é)"
                                                   << "Index hors limites (é)";
        QTest::newRow("library exception") << Thrown::BadAlloc << "std::bad_alloc"
                                           << "std::bad_alloc";
        QTest::newRow("not an exception") << Thrown::NotAnException << "Erreur inconnue"
                                          << "";
        QTest::newRow("nothing thrown") << Thrown::Nothing << ""
                                        << "";
    }
    void failureText()
    {
        QFETCH(Thrown, thrown);
        QFETCH(QString, text);
        QFETCH(QString, what);
        // Adds nothing to Failure, so the row shows that a class derived from it is still
        // recognised as one.
        struct Refused : Failure {
            using Failure::Failure;
        };
        // Throws a fresh object at each call, so the same failure can be caught in two ways. Only
        // Nothing returns normally.
        const auto raise = [thrown] {
            switch (thrown) {
            case Thrown::Failure: throw Failure(QStringLiteral("Fichier introuvable : é.csv"));
            case Thrown::Coded: throw CodedFailure();
            case Thrown::Derived: throw Refused(QStringLiteral("refusé"));
            case Thrown::Standard: throw std::out_of_range("Index hors limites (\xC3\xA9)");
            case Thrown::BadAlloc: throw std::bad_alloc();
            case Thrown::NotAnException: throw 42;
            case Thrown::Nothing: break;
            }
        };
        QString caughtAsException, caughtAny;
        bool wasException = false;
        try {
            raise();
        } catch (const std::exception& e) {
            wasException = true;
            caughtAsException = FailureText(e);
            // Makes sure the exception really carries the code that the user's text must lack.
            QCOMPARE(QString::fromUtf8(e.what()), what);
        } catch (...) {
            // The default argument is evaluated at the call, so the call has to stand inside the
            // handler.
            caughtAny = FailureText();
        }
        if (wasException) {
            QCOMPARE(caughtAsException, text);
            // The first throw went to the std::exception handler; the second is caught by catch
            // (...) so that the exception_ptr overload is tested on the same failure.
            try {
                raise();
            } catch (...) {
                caughtAny = FailureText();
            }
        }
        // With Nothing no handler ran, and the string is still empty as the row expects.
        QCOMPARE(caughtAny, text);
        QCOMPARE(FailureText(), QString()); // outside a handler
    }
};

VESK_TEST_MAIN(TestCore)
#include "tst_core.moc"
