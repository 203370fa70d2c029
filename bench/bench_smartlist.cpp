// Opens a works list of 100 000 rows through the list frame (template,
// works catalogue and field callback, as the works window does) offscreen,
// and prints the time to the first painted screen beside the time of the
// bare statement the frame builds, both in the same run; then the time to
// scroll to the last row and paint it, how many rows the view painted and
// the resident memory of the process.
//
// bench_smartlist [database [works [runs]]]: the database (default
// vesk_bench_smartlist) is dropped and made again from the program's
// start-up scripts. Uses the server named by PGHOST / PGPORT / PGUSER.
#include "lists/dbWorks.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"
#include "testsupport/TestDatabase.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace vesk;

namespace {

// Messages of the frame go to standard error: a message box would wait for
// a click that never comes.
class StderrPrompter final : public Prompter {
public:
    void showMessage(const QString& text, MessageKind) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return buttons.value(0, Answer::Ok);
    }
    void notify(const QString&, const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    std::optional<QString> askText(const QString&, const QString&, const QString&, bool) override { return {}; }
};

// Passes everything to the grid's own delegate and notes which rows it was
// asked to paint.
class CountingDelegate final : public QAbstractItemDelegate {
public:
    CountingDelegate(QAbstractItemDelegate* inner, QObject* parent) : QAbstractItemDelegate(parent), m_inner(inner) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        ++cells;
        rows.insert(i.parent().isValid() ? -1 : i.row());
        m_inner->paint(p, o, i);
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        return m_inner->sizeHint(o, i);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        return m_inner->createEditor(parent, o, i);
    }
    void destroyEditor(QWidget* e, const QModelIndex& i) const override { m_inner->destroyEditor(e, i); }
    void setEditorData(QWidget* e, const QModelIndex& i) const override { m_inner->setEditorData(e, i); }
    void setModelData(QWidget* e, QAbstractItemModel* m, const QModelIndex& i) const override
    {
        m_inner->setModelData(e, m, i);
    }
    void updateEditorGeometry(QWidget* e, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        m_inner->updateEditorGeometry(e, o, i);
    }
    bool editorEvent(QEvent* ev, QAbstractItemModel* m, const QStyleOptionViewItem& o, const QModelIndex& i) override
    {
        return m_inner->editorEvent(ev, m, o, i);
    }
    bool helpEvent(QHelpEvent* ev, QAbstractItemView* v, const QStyleOptionViewItem& o, const QModelIndex& i) override
    {
        return m_inner->helpEvent(ev, v, o, i);
    }

    mutable qint64 cells = 0;
    mutable QSet<int> rows;

private:
    QAbstractItemDelegate* m_inner;
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    using QObject::QObject;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until the widget has been painted again; grabs it
// when the platform sends no paint within the time allowed.
void waitForPaint(PaintCounter& counter, QWidget& w)
{
    const int before = counter.paints;
    QElapsedTimer t;
    t.start();
    while (counter.paints == before && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (counter.paints == before)
        (void)w.grab();
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

long long ms(qint64 v)
{
    return static_cast<long long>(v);
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// "median ms (min to max)"
QString spread(const std::vector<qint64>& v)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return QStringLiteral("%1 ms (%2 to %3)").arg(median(v), 6).arg(*lo).arg(*hi);
}

// What the last run saw.
struct Figures {
    int rows = 0, columns = 0, gridRows = 0;
    qint64 firstCells = 0;
    int firstRows = 0, rowsPainted = 0, lastPainted = -1, indexWidgets = 0;
    long rssStart = 0, rssBare = 0, rssBefore = 0, rssFirst = 0, rssLast = 0;
};

// The template's fields: columns of the work, and fields whose expression
// needs a join (company, rights holders, authors, third party).
const char* const templateFields[] = {"titrelong",    "favcode",     "interprete",   "cotage",
                                      "iswc",         "companyname", "actorsnames",  "authorsnames",
                                      "idthirdparty", "created",     "fraisengages", "haslyrics"};

void fill(db::Connection& c, int works)
{
    c.exec(QStringLiteral("INSERT INTO societes(nom, initiales, ville) SELECT 'Éditions ' || n, 'E' || n, 'Paris' "
                          "FROM generate_series(1, 5) n"));
    c.exec(QStringLiteral("INSERT INTO thirdparty(nom) SELECT 'Tiers ' || n FROM generate_series(1, 20) n"));
    c.exec(QStringLiteral("INSERT INTO ad(nom, codeipi) SELECT 'Ayant droit ' || n, lpad(n::text, 11, '0') "
                          "FROM generate_series(1, 2000) n"));
    db::Query q(c,
                QStringLiteral(
                    "INSERT INTO oeu(titrelong, cocv, codecocv, interprete, cotage, iswc, idsociete, idthirdparty, "
                    "fraisengages, lyrics, created) "
                    "SELECT 'Titre de l''oeuvre n° ' || i, 'C' || lpad(i::text, 9, '0'), lpad((i * 7)::text, 12, '0'), "
                    "'Interprète ' || (i % 311), 'ZL ' || i, 'T-' || lpad(i::text, 9, '0') || '-1', "
                    "(SELECT min(idsociete) FROM societes) + i % 5, "
                    "CASE WHEN i % 4 = 0 THEN (SELECT min(idthirdparty) FROM thirdparty) + i % 20 END, "
                    "(i % 1000)::float8 / 8, CASE WHEN i % 3 = 0 THEN 'La la la' END, "
                    "TIMESTAMP '2015-01-01' + i * INTERVAL '37 minutes' "
                    "FROM generate_series(1, :n) i"));
    q.setParam("n", works);
    q.exec();
    // Two or three holders a work: an author or composer, a publisher.
    c.exec(
        QStringLiteral("INSERT INTO copyrightad(idoeu, idad, role) "
                       "SELECT o.idoeu, a.first + (o.idoeu * 7 + k * 13) % 2000, (ARRAY['CA', 'C', 'E'])[k] "
                       "FROM oeu o CROSS JOIN generate_series(1, 3) k CROSS JOIN (SELECT min(idad) AS first FROM ad) a "
                       "WHERE k < 3 OR o.idoeu % 2 = 0"));
    c.exec(QStringLiteral("REFRESH MATERIALIZED VIEW nomsad"));
    c.exec(QStringLiteral("REFRESH MATERIALIZED VIEW authorsnames"));
    c.exec(QStringLiteral("ANALYZE"));
}

int addTemplate(db::Connection& c)
{
    db::Query t(c, QStringLiteral("INSERT INTO listtemplates(name, maintable, virtualtablename) "
                                  "VALUES ('default', 'oeu', 'oeu') RETURNING idlisttemplate"));
    t.open();
    const int id = t.value(0).toInt();
    for (const char* f : templateFields) {
        db::Query l(c, QStringLiteral("INSERT INTO ltfields(idlisttemplate, fieldname) VALUES (:id, :f)"));
        l.setParam("id", id);
        l.setParam("f", QString::fromLatin1(f));
        l.exec();
    }
    return id;
}

// The fields as the frame reads them.
QStringList readFields(db::Connection& c, int id)
{
    db::Query q(c, QStringLiteral("SELECT fieldname FROM LTfields WHERE idlisttemplate=:id"));
    q.setParam("id", id);
    q.open();
    QStringList fields;
    for (int r = 0; r < q.rowCount(); ++r)
        fields << q.valueAt(r, 0).toString();
    return fields;
}

void addFilter(TfrmSmartList& s)
{
    s.AddParam(QStringLiteral("hl1idgr"), 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString dbname = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vesk_bench_smartlist");
    const int works = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int repeats = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
    const QString scripts = qEnvironmentVariable("VESK_PROGRAM_FOLDER", QStringLiteral(VESK_BENCH_SQL_DIR));

    // The frame reads the user's saved layout: a settings store of its own,
    // so that the bench neither reads nor writes the user's.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    StderrPrompter prompter;
    Prompter::install(&prompter);

    try {
        QElapsedTimer clock;
        clock.start();
        const auto conn = test::databaseFromScripts(dbname, scripts);
        db::Connection& c = *conn;
        const qint64 schemaMs = clock.elapsed();
        clock.restart();
        fill(c, works);
        const int tpl = addTemplate(c);
        const qint64 fillMs = clock.elapsed();

        const QString formPrefix = RegistryPrefix + QStringLiteral("\\FListWorks");
        TSmartListHelper_Works::Reset();
        const TListStatement st = [&] {
            TfrmSmartList builder(c);
            return builder.BuildStatement(CreateSLTable_Works(), readFields(c, tpl), QStringLiteral("oeu"),
                                          QStringLiteral("idoeu"), QStringLiteral("o"),
                                          TSmartListHelper_Works::AddFieldCallback, addFilter, false);
        }();
        auto bareQuery = [&] {
            auto q = std::make_unique<db::Query>(c, st.sql);
            for (auto it = st.params.cbegin(); it != st.params.cend(); ++it)
                q->setParam(it.key(), it.value());
            q->open();
            return q;
        };
        bareQuery(); // the server's caches, once

        // The machine is shared: each figure is taken several times, the
        // bare statement and the frame in turn, and the median printed.
        std::vector<qint64> bareMs, bareReadMs, setupMs, firstMs, scrollMs;
        Figures last;
        for (int rep = 0; rep < repeats; ++rep) {
            releaseFreedMemory();
            last.rssStart = residentKiB();
            QElapsedTimer t;
            {
                // (1) The statement the frame builds, run and read alone.
                t.start();
                auto bare = bareQuery();
                bareMs.push_back(t.elapsed());
                last.rssBare = residentKiB();
                last.rows = bare->rowCount();
                last.columns = bare->fieldCount();
                t.restart();
                qint64 nonNull = 0;
                for (int r = 0; r < last.rows; ++r)
                    for (int col = 0; col < last.columns; ++col)
                        nonNull += bare->valueAt(r, col).isNull() ? 0 : 1;
                bareReadMs.push_back(t.elapsed());
                if (nonNull == 0)
                    std::fprintf(stderr, "the statement returned no values\n");
            }
            releaseFreedMemory();
            last.rssBefore = residentKiB();

            // (2) The frame as a window holds it, shown empty, then its list
            // opened: template, statement, grid, first screen painted.
            TfrmSmartList frame(c);
            StyleSmartList(frame);
            frame.resize(1200, 800);
            QTreeView* view = frame.grid()->view();
            auto* counting = new CountingDelegate(view->itemDelegate(), view);
            view->setItemDelegate(counting);
            PaintCounter painted;
            view->viewport()->installEventFilter(&painted);
            frame.show();
            QCoreApplication::processEvents();

            TSmartListHelper_Works::Reset();
            t.restart();
            frame.SetupList(tpl, CreateSLTable_Works(), QStringLiteral("o"), formPrefix,
                            TSmartListHelper_Works::AddFieldCallback, addFilter, {}, {}, {}, QStringLiteral("dbWorks"),
                            {}, false);
            setupMs.push_back(t.elapsed());
            waitForPaint(painted, *view->viewport());
            firstMs.push_back(t.elapsed());
            last.rssFirst = residentKiB();
            last.firstCells = counting->cells;
            last.firstRows = int(counting->rows.size());
            last.gridRows = frame.grid()->rowCount();
            if (frame.qList().sql() != st.sql)
                std::fprintf(stderr, "the frame ran another statement than the bare one\n");

            // (3) To the last row, made current and painted.
            t.restart();
            frame.grid()->setCurrentSourceRow(frame.grid()->sourceRowAt(frame.grid()->rowCount() - 1));
            view->scrollToBottom();
            waitForPaint(painted, *view->viewport());
            scrollMs.push_back(t.elapsed());
            last.rssLast = residentKiB();
            last.rowsPainted = int(counting->rows.size());
            last.lastPainted = -1;
            for (int r : std::as_const(counting->rows))
                last.lastPainted = std::max(last.lastPainted, r);

            // (4) What the view made of its rows.
            last.indexWidgets = 0;
            for (QObject* o : view->viewport()->children())
                last.indexWidgets += o->isWidgetType() ? 1 : 0;
        }

        std::printf("works: %d (schema %lld ms, fill %lld ms), %d runs of each figure\n", works, ms(schemaMs),
                    ms(fillMs), repeats);
        std::printf("rows: %d, columns: %d (frame: %d rows in its grid)\n", last.rows, last.columns, last.gridRows);
        std::printf("bare statement, run and fetched: %s\n", qPrintable(spread(bareMs)));
        std::printf("bare statement, every value read: %s more\n", qPrintable(spread(bareReadMs)));
        std::printf("frame, SetupList returned:       %s\n", qPrintable(spread(setupMs)));
        std::printf("frame, first screen painted:     %s (%.2fx the bare statement)\n", qPrintable(spread(firstMs)),
                    double(median(firstMs)) / double(std::max<qint64>(1, median(bareMs))));
        std::printf("scroll to last row, painted:     %s\n", qPrintable(spread(scrollMs)));
        std::printf("rows painted, first screen:      %6d (%lld cells)\n", last.firstRows,
                    static_cast<long long>(last.firstCells));
        std::printf("rows painted, after the scroll:  %6d (last painted row %d of %d)\n", last.rowsPainted,
                    last.lastPainted + 1, last.gridRows);
        std::printf("index widgets in the view:       %6d\n", last.indexWidgets);
        std::printf("resident memory, start:          %6ld KiB\n", last.rssStart);
        std::printf("resident memory, bare result:    %6ld KiB (+%ld)\n", last.rssBare, last.rssBare - last.rssStart);
        std::printf("resident memory, before frame:   %6ld KiB\n", last.rssBefore);
        std::printf("resident memory, first screen:   %6ld KiB (+%ld)\n", last.rssFirst,
                    last.rssFirst - last.rssBefore);
        std::printf("resident memory, after scroll:   %6ld KiB (+%ld)\n", last.rssLast, last.rssLast - last.rssBefore);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message()), qPrintable(e.statement()));
        return 1;
    }
    return 0;
}
