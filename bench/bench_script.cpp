// Runs per second of a typical record script (ten statements reading and
// writing fields through host functions and field variables), beside the
// same logic written in C++ over the same record, measured in the same run.

#include "platform/script/Script.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <cstdio>

using namespace vesk::script;

namespace {

// Fields are keyed by lower-case name. The host functions lower the name they are given before the
// lookup, so a key with capitals would never be found by the script.
struct Record {
    QHash<QString, Value> fields;
};

// title, qty, amount, code and day are host variables, copied in and out around each run; title2,
// flag, serial and total are reached only through the Get and Put functions. With i = 10, qty goes
// from 10 to 11 and amount from 90 to 108, so flag is 'big' and total is 1188; code goes from
// 'fr-abc-123-x' to 'FR-ABC-1', then 'FRABC1'.
const char* const Source = R"(
begin
  title := Trim(title);
  if title = '' then title := GetString('title2');
  qty := qty + 1;
  amount := amount * 1.2;
  if (qty > 10) and (amount > 100) then PutString('flag', 'big') else PutString('flag', 'small');
  code := UpperCase(Copy(code, 1, 8));
  PutInteger('serial', GetInteger('serial') + 1);
  if Pos('-', code) > 0 then code := StringReplace(code, '-', '', [rfReplaceAll]);
  day := day + 1;
  PutFloat('total', amount * qty);
end.
)";

// Puts back the inputs that a run changes, so that run i starts from the same values in both
// loops. serial is left alone and keeps counting across runs; flag and total are overwritten by
// each run.
void fill(Record& rec, int i)
{
    rec.fields.insert(QStringLiteral("title"), Value(QStringLiteral("  Une chanson  ")));
    rec.fields.insert(QStringLiteral("title2"), Value(QStringLiteral("Autre")));
    rec.fields.insert(QStringLiteral("qty"), Value(i % 20));
    rec.fields.insert(QStringLiteral("amount"), Value(80.0 + i % 50));
    rec.fields.insert(QStringLiteral("code"), Value(QStringLiteral("fr-abc-123-x")));
    rec.fields.insert(QStringLiteral("day"), Value(45000.0));
}

// The script's logic in C++, reading and writing the same record.
void native(Record& rec)
{
    auto& f = rec.fields;
    QString title = f.value(QStringLiteral("title")).toString().trimmed();
    if (title.isEmpty())
        title = f.value(QStringLiteral("title2")).toString();
    // qty and amount are updated before the flag is chosen, as in the script: a stored qty of 10
    // counts as 11 and passes the test, while 9 becomes 10 and does not.
    const std::int64_t qty = f.value(QStringLiteral("qty")).toInteger() + 1;
    const double amount = f.value(QStringLiteral("amount")).toDouble() * 1.2;
    f.insert(QStringLiteral("flag"), Value(qty > 10 && amount > 100 ? QStringLiteral("big") : QStringLiteral("small")));
    QString code = f.value(QStringLiteral("code")).toString().left(8).toUpper();
    f.insert(QStringLiteral("serial"), Value(f.value(QStringLiteral("serial")).toInteger() + 1));
    if (code.contains(u'-'))
        code.remove(u'-');
    const double day = f.value(QStringLiteral("day")).toDouble() + 1;
    f.insert(QStringLiteral("total"), Value(amount * double(qty)));
    // The five values held in locals go back to the record here, matching the copy-out that
    // follows each script run.
    f.insert(QStringLiteral("title"), Value(title));
    f.insert(QStringLiteral("qty"), Value(qty));
    f.insert(QStringLiteral("amount"), Value(amount));
    f.insert(QStringLiteral("code"), Value(code));
    f.insert(QStringLiteral("day"), Value(day));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300000;
    Record rec;

    Environment env;
    // The callbacks hold the record by reference, so it is declared before the environment and
    // outlives it.
    env.addFunction(QStringLiteral("function GetString(name:String):String;"),
                    [&rec](NativeCall& c) { return rec.fields.value(c.string(0).toLower()); });
    // The default of 0 serves the first run, when serial is not in the record yet.
    env.addFunction(QStringLiteral("function GetInteger(name:String):Integer;"),
                    [&rec](NativeCall& c) { return rec.fields.value(c.string(0).toLower(), Value(0)); });
    env.addFunction(QStringLiteral("procedure PutString(name,value:String);"), [&rec](NativeCall& c) {
        rec.fields.insert(c.string(0).toLower(), c.at(1));
        return Value();
    });
    env.addFunction(QStringLiteral("procedure PutInteger(name:String; value:Integer);"), [&rec](NativeCall& c) {
        rec.fields.insert(c.string(0).toLower(), c.at(1));
        return Value();
    });
    env.addFunction(QStringLiteral("procedure PutFloat(name:String; value:Double);"), [&rec](NativeCall& c) {
        rec.fields.insert(c.string(0).toLower(), c.at(1));
        return Value();
    });
    // names, types and vars are parallel: index k means the same field in all three, so a new
    // variable needs its entry at the same place in both lists.
    const QStringList names{"title", "qty", "amount", "code", "day"};
    const Type types[] = {Type::String, Type::Integer, Type::Double, Type::String, Type::Double};
    std::vector<int> vars;
    for (int i = 0; i < names.size(); ++i)
        vars.push_back(env.addVariable(names.at(i), types[i]));
    // Compiled once, ahead of the timer, so the script's figure covers running but not compiling.
    const CompileResult compiled = Program::compile(env, QString::fromUtf8(Source));
    if (!compiled.ok()) {
        std::fprintf(stderr, "%s", qPrintable(compiled.messageText()));
        return 1;
    }
    Machine m(compiled.program);

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i) {
        // Both loops pay for this refill, so its cost is part of both rates and of the ratio.
        fill(rec, i);
        for (size_t k = 0; k < vars.size(); ++k) // copy-in
            m.setVariable(vars[k], rec.fields.value(names.at(int(k))));
        const RunResult r = m.run();
        if (!r.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error.logText()));
            return 1;
        }
        for (size_t k = 0; k < vars.size(); ++k) // copy-out
            rec.fields.insert(names.at(int(k)), m.variable(vars[k]));
    }
    const double scriptSecs = double(t.nsecsElapsed()) / 1e9;
    // Taken before the second loop, which overwrites the same record. It reflects the last run
    // only: with 300000 runs, i ends at 299999, qty at 20 and amount at about 154.8, giving
    // 'FRABC1big'.
    const QString scriptResult =
        rec.fields.value(QStringLiteral("code")).toString() + rec.fields.value(QStringLiteral("flag")).toString();

    t.restart();
    for (int i = 0; i < runs; ++i) {
        fill(rec, i);
        native(rec);
    }
    const double nativeSecs = double(t.nsecsElapsed()) / 1e9;
    const QString nativeResult =
        rec.fields.value(QStringLiteral("code")).toString() + rec.fields.value(QStringLiteral("flag")).toString();

    std::printf("record script: %.0f runs/s (%d runs)\n", runs / scriptSecs, runs);
    std::printf("same logic in C++: %.0f runs/s\n", runs / nativeSecs);
    std::printf("ratio: %.1fx slower; results %s\n", scriptSecs / nativeSecs,
                scriptResult == nativeResult ? "agree" : "DIFFER");
    // A mismatch in code or flag also fails the process, so a caller can detect it from the exit
    // status.
    return scriptResult == nativeResult ? 0 : 1;
}
