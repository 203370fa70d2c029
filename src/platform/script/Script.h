#pragma once
// The filter-script engine as its hosts see it.
//
//   Environment env;                       // what every script may use
//   env.addFunction("function GetString(name:String):String;",
//                   [&](NativeCall& c) { return Value(lookup(c.string(0))); });
//   const int title = env.addVariable("title", Type::String);
//   CompileResult r = Program::compile(env, source);
//   if (!r.ok()) throw ... r.messageText() ...;
//   Machine m(r.program);                  // one per owner, run many times
//   m.setVariable(title, Value(QStringLiteral("x")));   // copy-in
//   RunResult run = m.run();               // main block
//   QString back = m.variable(title).toString();        // copy-out
//
// The date and time functions and the usual string and conversion routines
// are always there; hosts add their own with a Pascal declaration and a C++
// callable. Scripts are compiled once to a tree with resolved slots.

#include "platform/script/Value.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vesk::script {

class Machine;

struct Parameter {
    QString name;
    Type type = Type::Variant;
    bool byRef = false; // "var" (and "out") parameters
    bool hasDefault = false;
    Value defaultValue;
};

struct Signature {
    QString name;
    std::vector<Parameter> parameters;
    Type result = Type::Void; // Void for a procedure
};

// Reads "function Name(a,b:String; var c:Integer):Double;" or
// "procedure Name;". Returns false and the reason when the text is not one.
bool parseDeclaration(const QString& text, Signature& out, QString* error = nullptr);

// Arguments of one call of a native function. A "var" parameter is the
// caller's own variable: assigning to it writes the variable.
class NativeCall {
public:
    NativeCall(Value* const* args, int count, Machine& machine) : m_args(args), m_count(count), m_machine(machine) {}
    int count() const { return m_count; }
    Value& operator[](int i) { return *m_args[i]; }
    const Value& at(int i) const { return *m_args[i]; }
    QString string(int i) const { return at(i).toString(); }
    std::int64_t integer(int i) const { return at(i).toInteger(); }
    double number(int i) const { return at(i).toDouble(); }
    bool boolean(int i) const { return at(i).toBoolean(); }
    Machine& machine() const { return m_machine; }
    // Raises the run-time error for strings longer than the machine allows.
    void checkLength(qsizetype length) const;

private:
    Value* const* m_args;
    int m_count;
    Machine& m_machine;
};

// A native implementation. Its result is converted to the declared result
// type (ignored for a procedure). It reports failures by throwing
// ScriptException or any std::exception; the script sees a run-time error.
using NativeFunction = std::function<Value(NativeCall&)>;

struct HostVariable {
    QString name;
    Type type = Type::Variant;
};

struct HostFunction {
    Signature signature;
    NativeFunction function;
};

// What the host puts at the disposal of the scripts it compiles. Copyable:
// a host keeps a base set and copies it to add per-script functions.
class Environment {
public:
    // Registers a function or procedure by its Pascal declaration. Throws
    // ScriptException for a declaration that does not parse or a name that
    // is already registered here.
    void addFunction(const QString& declaration, NativeFunction function);
    // Declares a variable that every script sees as a global; the index is
    // the one Machine::variable takes. Throws on a duplicate name.
    int addVariable(const QString& name, Type type);

    int variableIndex(const QString& name) const; // -1 when absent
    const std::vector<HostVariable>& variables() const { return m_variables; }
    const std::vector<HostFunction>& functions() const { return m_functions; }

private:
    std::vector<HostVariable> m_variables;
    std::vector<HostFunction> m_functions;
};

struct CompileMessage {
    int row = 0;    // from 1
    int column = 0; // from 1
    QString text;
};

namespace detail {
struct Unit;
struct Interp;
} // namespace detail

class Program;

struct CompileResult {
    std::shared_ptr<const Program> program; // null when the script was refused
    std::vector<CompileMessage> messages;
    bool ok() const { return program != nullptr; }
    // One line per message: the row, ": ", the text and, when the row is a
    // line of the script, " : " and that line; each line ends with CR LF.
    QString messageText() const;
    QString source;
};

class Program {
public:
    static CompileResult compile(const Environment& environment, const QString& source);

    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const QString& source() const;
    bool hasMainBlock() const;
    // Index of a top-level procedure or function by name (any letter case),
    // -1 when the script declares none of that name.
    int procedureIndex(const QString& name) const;
    const detail::Unit& unit() const { return *m_unit; }

private:
    Program();
    std::unique_ptr<detail::Unit> m_unit;
};

// Exceeding a limit ends the run with a run-time error that the script's own
// exception handlers cannot catch. Each nested call takes some hundred bytes
// to a few kilobytes of the caller's stack: keep maxDepth within its size.
struct Limits {
    std::int64_t maxSteps = 10'000'000; // statements and loop rounds per run
    int maxDepth = 200;                 // nested calls of script routines
    qsizetype maxStringLength = 64 * 1024 * 1024;
};

struct RunError {
    QString message;
    int procedure = 0;     // 0 for the main block, else the routine's number
    QString procedureName; // empty for the main block
    int position = 0;      // offset in the script's text, from 0
    int row = 0;           // from 1
    int column = 0;        // from 1
    // The error as the import log writes it: text, " at ", procedure, ".", position.
    QString logText() const;
};

struct RunResult {
    bool ok = true;
    RunError error;
    Value result;                 // a function's result when call() ran one
    std::vector<Value> arguments; // call(): the arguments as the routine left them (var parameters)
};

// The state of one compiled script: its global variables (the host's first,
// in their order) persist from one run to the next.
class Machine {
public:
    explicit Machine(std::shared_ptr<const Program> program);
    ~Machine();

    Limits& limits() { return m_limits; }
    const Program& program() const { return *m_program; }

    // Host variables by their Environment index.
    const Value& variable(int index) const;
    void setVariable(int index, const Value& value); // converted to the variable's type
    int variableIndex(const QString& name) const;

    RunResult run();
    // Runs a top-level procedure or function of the script.
    RunResult call(int procedure, const std::vector<Value>& arguments = {});
    RunResult call(const QString& procedure, const std::vector<Value>& arguments = {});

    // Every global back to its initial value.
    void reset();

    // While a script handles an exception: its message (for natives such
    // as GetExceptionMessage); empty otherwise.
    QString currentException() const;

private:
    friend class NativeCall;
    friend struct Interpreter;
    std::shared_ptr<const Program> m_program;
    std::vector<Value> m_globals;
    Limits m_limits;
    detail::Interp* m_active = nullptr;
};

} // namespace vesk::script
