#pragma once
// The computation of the statements of a period by the server function
// calculedecomptes (decomptes-vesk.sql), which fills the work tables zdroits
// and zquoteparts: its 25 parameters, a synchronous call, and the background
// task that runs it on a private connection, forwarding the server's
// notices and letting the caller cancel it.

#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class QThread;

namespace vesk::statements {

// The 21 types of right of the computation, by position: the types 1 to 4
// then 6 to 22 (type 5 goes with the foreign rights, server side).
constexpr int kCalculationFlagCount = 21;
// The type of right a flag position stands for.
int TypeOfFlag(int position);
// The function's flag names, in order (dodep ... dovoisins).
const QStringList& CalculationFlagNames();

struct CalculationOptions {
    QDate datemin, datemax;
    std::optional<int> idoeu; // none: every work
    std::array<bool, kCalculationFlagCount> flags{};
    bool ignorecp = false;

    // Every type of right, private copying included: what the payout check
    // and the profitability ask for.
    static CalculationOptions allTypes(QDate datemin, QDate datemax, std::optional<int> idoeu = std::nullopt);
};

// An entry of the list of types of right the user ticks: every type but 5,
// in the order of their keys, with its short and long texts in a language
// (contexts "TypeOfRights_Royalties_Short" and "_Long"; the code when
// there is none).
struct TypeOfRightItem {
    int id = 0;
    QString code, shortText, longText;
};
QList<TypeOfRightItem> LoadCalculationTypes(db::Connection& connection, const QString& language);
// The options of ticked positions of that list; raises when the list holds
// fewer than the 21 entries the function is given.
std::array<bool, kCalculationFlagCount> FlagsOfTicked(int listSize, const QList<int>& tickedPositions);

// "SELECT * FROM calculedecomptes($1, ... $25)".
QString CalculeDecomptesStatement();
// Runs the computation on the connection and waits for it; raises db::Error
// with the server's message (a cancel included).
void RunCalculeDecomptes(db::Connection& connection, const CalculationOptions& options);

// The position a progress notice ("progress: 4") moves the bar to; none
// for any other notice. A number that does not read gives 0.
std::optional<int> NoticeProgress(const QString& notice);
// The steps the server counts.
constexpr int kCalculationSteps = 7;

// One computation at a time in a thread of its own, on a private connection
// that the task owns and that only its thread uses while it runs. Messages
// reach the task's owner thread in the order sent, the termination last.
class CalculationTask : public QObject {
    Q_OBJECT
public:
    enum MessageId { ErrorMessage = 1, NoticeMessage = 2 };

    // `connection` is connected; `owner` and `schema` are set as the session
    // variables myvars.owner and myvars.schema before each computation.
    CalculationTask(std::unique_ptr<db::Connection> connection, QString owner, QString schema,
                    QObject* parent = nullptr);
    // Cancels a computation still running and waits for its end.
    ~CalculationTask() override;

    bool isRunning() const;
    // False when a computation is running already.
    bool start(const CalculationOptions& options);
    // Asks the server to cancel the running statement (from any thread).
    bool interrupt();
    // Waits for the thread's end (no time limit).
    void wait();
    db::Connection& connection() const { return *m_conn; }

Q_SIGNALS:
    void message(int id, const QString& text);
    void terminated();

private:
    void run(const CalculationOptions& options);

    std::unique_ptr<db::Connection> m_conn;
    QString m_owner, m_schema;
    QThread* m_thread = nullptr;
    // A cancel asked before the computation's statement was sent: it is never sent.
    std::atomic<bool> m_cancelAsked{false};
};

} // namespace vesk::statements
