// The film check's three merges over hand-worked lines (halls and other
// uses, shares that match or differ) and the marker filter of the printed
// list of films.
#include "reports/FilmRules.h"
#include "reports/VerifFilmRules.h"

#include <QTest>

using namespace vesk;
using namespace vesk::filmcheck;

namespace {
Line line(int idoeu, const char* ad, double qp, std::optional<double> salle, std::optional<double> hors)
{
    Line l;
    l.idoeu = idoeu;
    l.cocv = QStringLiteral("C") + QString::number(idoeu);
    l.titrelong = QStringLiteral("Titre ") + QString::number(idoeu);
    l.codead = QString::fromLatin1(ad);
    l.qpdep = qp;
    l.salle = salle;
    l.horsSalle = hors;
    return l;
}
QStringList beneficiaries(const Result& r)
{
    QStringList out;
    for (const auto& b : r.perBeneficiary)
        out << QString::number(b.idoeu) + "/" + b.codead + "/" + QString::number(b.qpdep) + "/"
                   + QString::number(b.salles) + "/" + QString::number(b.hsalles);
    return out;
}
QStringList works(const Result& r)
{
    QStringList out;
    for (const auto& w : r.perWork)
        out << QString::number(w.idoeu) + "/" + QString::number(w.salles) + "/" + QString::number(w.hsalles);
    return out;
}
QStringList verdicts(const Result& r)
{
    QStringList out;
    for (const auto& s : r.shares)
        out << QString::number(s.idoeu) + "/" + s.codead + "/" + QString::number(s.qp) + "/" + s.tag;
    return out;
}
} // namespace

Q_DECLARE_METATYPE(std::vector<vesk::filmcheck::Line>)

class TestFilmCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void merges_data()
    {
        QTest::addColumn<std::vector<Line>>("lines");
        QTest::addColumn<QStringList>("perBeneficiary");
        QTest::addColumn<QStringList>("perWork");
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<QString>("errors");

        QTest::newRow("no line") << std::vector<Line>{} << QStringList{} << QStringList{} << QStringList{} << QString();
        // A hall line adds to halls only, another rubric to the rest only,
        // a line of no rubric to neither.
        QTest::newRow("halls, other uses, no rubric")
            << std::vector<Line>{line(1, "A", 50, 10, std::nullopt), line(1, "A", 50, std::nullopt, 4),
                                 line(1, "A", 50, std::nullopt, std::nullopt)}
            << QStringList{"1/A/50/10/4"} << QStringList{"1/10/4"} << QStringList{"1/A/50/GOOD"} << QString();
        // 33.33 %, 50 %, 33.33 % again, 25 %: an error for each line off the
        // first share.
        QTest::newRow("a share that differs")
            << std::vector<Line>{line(1, "A", 33.33, 3, std::nullopt), line(1, "A", 50, 5, std::nullopt),
                                 line(1, "A", 33.33, 3, std::nullopt), line(1, "A", 25, 1, std::nullopt)}
            << QStringList{"1/A/25/1/0", "1/A/33.33/6/0", "1/A/50/5/0"} << QStringList{"1/12/0"}
            << QStringList{"1/A/33.33/BAD"} << QString("Erreur:C1\nErreur:C1\n");
        // Tables ordered by work (then beneficiary and share), whatever the
        // order of the lines.
        QTest::newRow("ordered by work") << std::vector<Line>{line(2, "B", 10, 1, std::nullopt),
                                                              line(1, "B", 10, 2, std::nullopt),
                                                              line(1, "A", 20, std::nullopt, 3)}
                                         << QStringList{"1/A/20/0/3", "1/B/10/2/0", "2/B/10/1/0"}
                                         << QStringList{"1/2/3", "2/1/0"}
                                         << QStringList{"2/B/10/GOOD", "1/B/10/GOOD", "1/A/20/GOOD"} << QString();
    }
    void merges()
    {
        QFETCH(std::vector<Line>, lines);
        const Result r = Check(lines);
        QTEST(beneficiaries(r), "perBeneficiary");
        QTEST(works(r), "perWork");
        QTEST(verdicts(r), "shares");
        QTEST(r.errors, "errors");
    }

    void markers_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("keep");
        QTest::addColumn<QString>("leaveOut");
        QTest::addColumn<bool>("printed");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "" << true;
        QTest::newRow("kept, any case") << "tv"
                                        << "TV"
                                        << "OLD" << true;
        QTest::newRow("left out") << "tv old"
                                  << "TV"
                                  << "OLD" << false;
        QTest::newRow("not kept") << "cinema"
                                  << "TV"
                                  << "" << false;
        QTest::newRow("no marker, only leave-out") << ""
                                                   << ""
                                                   << "OLD" << true;
    }
    void markers()
    {
        QFETCH(QString, marker);
        QFETCH(QString, keep);
        QFETCH(QString, leaveOut);
        QTEST(films::PassesMarkers(marker, keep, leaveOut), "printed");
    }
};

QTEST_GUILESS_MAIN(TestFilmCheck)
#include "tst_filmcheck.moc"
