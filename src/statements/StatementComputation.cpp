/*
 * Builds and runs the server call that computes the statements of a period, either directly on a
 * connection or in a background thread. The options become a fixed-order parameter list whose
 * flags follow the list of types of right, so the query order, the flag positions and the
 * statement's placeholders must stay in step. CalculationTask wraps the same call: start creates
 * the thread, run does the work there, and messages and the end are reported by signals. A
 * finished thread object is kept until wait deletes it.
 */
#include "StatementComputation.h"

#include "platform/core/Failure.h"

#include <QThread>

namespace vesk::statements {

// The jump over 5 falls between positions 3 and 4: 3 gives 4, 4 gives 6, and the last position,
// 20, gives 22.
int TypeOfFlag(int position)
{
    return position < 4 ? position + 1 : position + 2;
}

const QStringList& CalculationFlagNames()
{
    static const QStringList names = {
        QStringLiteral("dodep"),        QStringLiteral("dodrm"),        QStringLiteral("dophono"),
        QStringLiteral("dodivers"),     QStringLiteral("dopapier"),     QStringLiteral("dorecueils"),
        QStringLiteral("dolicences"),   QStringLiteral("doetdep"),      QStringLiteral("doetdrm"),
        QStringLiteral("doetphono"),    QStringLiteral("doetdivers"),   QStringLiteral("doetpapier"),
        QStringLiteral("doetrecueils"), QStringLiteral("doetlicences"), QStringLiteral("doautres1"),
        QStringLiteral("doautres2"),    QStringLiteral("doautres3"),    QStringLiteral("doautres4"),
        QStringLiteral("doautres5"),    QStringLiteral("domaster"),     QStringLiteral("dovoisins"),
    };
    return names;
}

CalculationOptions CalculationOptions::allTypes(QDate datemin, QDate datemax, std::optional<int> idoeu)
{
    CalculationOptions o;
    o.datemin = datemin;
    o.datemax = datemax;
    o.idoeu = idoeu;
    o.flags.fill(true);
    o.ignorecp = false;
    return o;
}

QList<TypeOfRightItem> LoadCalculationTypes(db::Connection& connection, const QString& language)
{
    // The order of the keys is what ties a row to its flag position. An empty translation counts
    // as a missing one, and both fall back to the code.
    const db::Result r = connection.exec(
        QStringLiteral("SELECT t.idtypeofright, t.code, "
                       "COALESCE(NULLIF(s.translation, ''), t.code), COALESCE(NULLIF(l.translation, ''), t.code) "
                       "FROM typesofrights t "
                       "LEFT JOIN translations s ON s.context = 'TypeOfRights_Royalties_Short' "
                       "AND s.language = $1 AND s.token = t.code "
                       "LEFT JOIN translations l ON l.context = 'TypeOfRights_Royalties_Long' "
                       "AND l.language = $1 AND l.token = t.code "
                       "WHERE t.idtypeofright <> 5 ORDER BY t.idtypeofright"),
        {db::toWire(language)});
    QList<TypeOfRightItem> items;
    for (int i = 0; i < r.rowCount(); ++i)
        items.append({r.text(i, 0).toInt(), r.text(i, 1), r.text(i, 2), r.text(i, 3)});
    return items;
}

// A list shorter than the flags would shift or lose types, so it is refused. Positions outside 0
// to 20 are ignored, which lets a longer list hold entries the function takes no flag for.
std::array<bool, kCalculationFlagCount> FlagsOfTicked(int listSize, const QList<int>& tickedPositions)
{
    if (listSize < kCalculationFlagCount)
        throw Failure(QStringLiteral("La liste des types de droits n'a que %1 entrées ; le calcul en demande %2.")
                          .arg(listSize)
                          .arg(kCalculationFlagCount));
    std::array<bool, kCalculationFlagCount> flags{};
    for (int p : tickedPositions)
        if (p >= 0 && p < kCalculationFlagCount)
            flags[size_t(p)] = true;
    return flags;
}

QString CalculeDecomptesStatement()
{
    QStringList params;
    params << QStringLiteral("$1::date") << QStringLiteral("$2::date") << QStringLiteral("$3::integer");
    // One more than the flags, for ignorecp: i = 0 gives $4 and i = 21 gives $25.
    for (int i = 0; i < kCalculationFlagCount + 1; ++i)
        params << QStringLiteral("$%1::boolean").arg(i + 4);
    return QStringLiteral("SELECT * FROM calculedecomptes(%1)").arg(params.join(QStringLiteral(", ")));
}

namespace {

// The order must be that of the placeholders: the two dates, the work (null for every work), the
// 21 flags, then ignorecp.
std::vector<db::WireValue> wireValues(const CalculationOptions& o)
{
    std::vector<db::WireValue> v;
    v.push_back(db::toWire(o.datemin));
    v.push_back(db::toWire(o.datemax));
    v.push_back(o.idoeu ? db::toWire(*o.idoeu) : db::toWire(QVariant()));
    for (bool f : o.flags)
        v.push_back(db::toWire(f));
    v.push_back(db::toWire(o.ignorecp));
    return v;
}

} // namespace

void RunCalculeDecomptes(db::Connection& connection, const CalculationOptions& options)
{
    connection.exec(CalculeDecomptesStatement(), wireValues(options));
}

std::optional<int> NoticeProgress(const QString& notice)
{
    static const QString prefix = QStringLiteral("progress: ");
    if (!notice.startsWith(prefix))
        return std::nullopt;
    // A progress notice with an unreadable number still counts as progress, so it gives 0 and not
    // nullopt.
    bool ok = false;
    const int n = notice.mid(prefix.size()).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// --- the task ------------------------------------------------------------------

CalculationTask::CalculationTask(std::unique_ptr<db::Connection> connection, QString owner, QString schema,
                                 QObject* parent)
    : QObject(parent), m_conn(std::move(connection)), m_owner(std::move(owner)), m_schema(std::move(schema))
{
    // Notices come in the task's thread while the statement runs: only a
    // message is sent from there.
    connect(
        m_conn.get(), &db::Connection::notice, this,
        [this](const db::Notice& n) { Q_EMIT message(NoticeMessage, n.message); }, Qt::DirectConnection);
}

// The thread uses this object and its connection, so it must have ended before the members are
// destroyed.
CalculationTask::~CalculationTask()
{
    if (isRunning())
        interrupt();
    wait();
}

bool CalculationTask::isRunning() const
{
    return m_thread && !m_thread->isFinished();
}

bool CalculationTask::start(const CalculationOptions& options)
{
    if (isRunning())
        return false;
    // Frees the finished thread of the previous computation before its pointer is replaced.
    wait();
    // Reset before the thread exists, so a cancel aimed at an earlier run does not stop this one.
    m_cancelAsked = false;
    m_thread = QThread::create([this, options] { run(options); });
    m_thread->setObjectName(QStringLiteral("CalculeDecomptes"));
    connect(m_thread, &QThread::finished, this, [this] { Q_EMIT terminated(); });
    m_thread->start();
    return true;
}

// The flag is raised first: if the statement is not sent yet, run sees it and returns; if it is
// running, the server's cancel ends it.
bool CalculationTask::interrupt()
{
    m_cancelAsked = true;
    return m_conn->cancel();
}

// Must be called from another thread than the one it joins, since it deletes the thread object.
// Does nothing when no thread was started.
void CalculationTask::wait()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void CalculationTask::run(const CalculationOptions& options)
{
    try {
        // The false argument makes the settings last for the session and not just for the
        // transaction, so the next statement sees them.
        for (const auto& [name, value] :
             {std::pair{QStringLiteral("myvars.owner"), m_owner}, std::pair{QStringLiteral("myvars.schema"), m_schema}})
            m_conn->exec(QStringLiteral("SELECT set_config($1, $2, false)"), {db::toWire(name), db::toWire(value)});
        if (m_cancelAsked)
            return;
        RunCalculeDecomptes(*m_conn, options);
    } catch (...) {
        // No exception may leave the thread's function, so each failure, a cancelled statement
        // included, becomes a message; terminated follows in either case.
        Q_EMIT message(ErrorMessage, FailureText());
    }
}

} // namespace vesk::statements
