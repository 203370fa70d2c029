#pragma once
// The compiled form of a script: expression and statement trees whose
// variables are resolved to slots, checked for type at compile time.
// Evaluation lives in Interpreter.cpp.

#include "platform/script/Script.h"

#include <QHash>
#include <memory>
#include <vector>

namespace vesk::script::detail {

struct Interp;

// One activation: the routine's slots, the frame of the routine that
// encloses it (static link) and the machine state.
struct Frame {
    Value* locals = nullptr;
    Frame* outer = nullptr;
    Interp* in = nullptr;
    int proc = 0;
};

// A run-time failure on its way out; `fatal` ones (limits) pass through
// the script's own exception handlers.
struct Fault {
    QString message;
    int pos = -1;
    int procedure = -1;
    bool fatal = false;
};

enum class Flow : std::uint8_t { Normal, Break, Continue, Exit };

struct Expr {
    Type type = Type::Variant;
    int pos = 0;
    int height = 1;
    virtual ~Expr() = default;
    virtual Value eval(Frame& f) const = 0;
    // The storage of an assignable expression, null for others.
    virtual Value* ref(Frame&) const { return nullptr; }
    virtual bool assignable() const { return false; }
    virtual bool isLiteral() const { return false; }
};
using ExprP = std::unique_ptr<Expr>;

struct Stmt {
    int pos = 0;
    virtual ~Stmt() = default;
    virtual Flow exec(Frame& f) const = 0;
};
using StmtP = std::unique_ptr<Stmt>;

struct Function {
    QString name;
    Signature signature;
    int index = 0; // 1.. for routines, 0 is the main block
    int depth = 1; // nesting: 1 for a top-level routine
    int resultSlot = -1;
    std::vector<Type> slotTypes; // parameters, result, locals
    StmtP body;
    bool defined = false;
    bool topLevel = false;
};

struct BuiltinConstant {
    const char* name;
    Type type;
    Value value;
};

// The run-time library and the date and time library, always present.
const std::vector<HostFunction>& builtinFunctions();
const std::vector<BuiltinConstant>& builtinConstants();
// Functions whose result has the type of their arguments (Abs, Max, ...).
bool resultFollowsArguments(const QString& lowerName);

struct Unit {
    QString source;
    std::vector<HostFunction> natives;
    std::vector<Type> globalTypes; // host variables first
    std::vector<Value> globalInit; // initial values (typed constants, initialised vars)
    int hostVariables = 0;
    QHash<QString, int> hostVariableIndex;
    std::vector<std::unique_ptr<Function>> functions; // [0] is the main block
    QHash<QString, int> topLevel;                     // lower-cased name -> function index
    bool hasMain = false;
};

// ---- expressions ------------------------------------------------------

struct Literal : Expr {
    Value v;
    Value eval(Frame&) const override { return v; }
    bool isLiteral() const override { return true; }
};

struct GlobalVar : Expr {
    int slot = 0;
    Value eval(Frame& f) const override;
    Value* ref(Frame& f) const override;
    bool assignable() const override { return true; }
};

// A local of the running routine or of an enclosing one (`up` static links).
struct LocalVar : Expr {
    int slot = 0;
    int up = 0;
    bool byRef = false;
    Value eval(Frame& f) const override;
    Value* ref(Frame& f) const override;
    bool assignable() const override { return true; }
};

struct Convert : Expr {
    ExprP e;
    Value eval(Frame& f) const override;
};

struct Argument {
    ExprP e;
    bool byRef = false;
    Type refType = Type::Variant; // the variable's own type, for var parameters
};

struct CallScript : Expr {
    const Function* fn = nullptr;
    std::vector<Argument> args;
    Value eval(Frame& f) const override;
};

struct CallNative : Expr {
    const HostFunction* fn = nullptr;
    std::vector<Argument> args;
    Value eval(Frame& f) const override;
};

enum class Op : std::uint8_t {
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Neg,
    Not,
    Plus
};
enum class Mode : std::uint8_t { Int, Dbl, Str, Bool, Var };

struct Binary : Expr {
    Op op = Op::Add;
    Mode mode = Mode::Var;
    ExprP l, r;
    Value eval(Frame& f) const override;
};

struct ShortCircuit : Expr {
    bool isAnd = true;
    ExprP l, r;
    Value eval(Frame& f) const override;
};

struct Unary : Expr {
    Op op = Op::Neg;
    Mode mode = Mode::Var;
    ExprP e;
    Value eval(Frame& f) const override;
};

struct CharIndex : Expr {
    ExprP s, i;
    Value eval(Frame& f) const override;
};

struct SetElement {
    ExprP lo, hi; // hi null for a single element
};

struct InSet : Expr {
    ExprP e;
    std::vector<SetElement> items;
    Value eval(Frame& f) const override;
};

// [a, b] as an open array (Format) or as a set of ordinals (bit mask).
struct ArrayLiteral : Expr {
    std::vector<ExprP> items;
    bool asSet = false;
    Value eval(Frame& f) const override;
};

// ---- statements -------------------------------------------------------

struct Empty : Stmt {
    Flow exec(Frame& f) const override;
};

struct Block : Stmt {
    std::vector<StmtP> list;
    Flow exec(Frame& f) const override;
};

struct Assign : Stmt {
    ExprP target, e;
    Flow exec(Frame& f) const override;
};

struct AssignChar : Stmt {
    ExprP target, index, e;
    Flow exec(Frame& f) const override;
};

struct ExprStmt : Stmt {
    ExprP e;
    Flow exec(Frame& f) const override;
};

struct If : Stmt {
    ExprP cond;
    StmtP then, otherwise;
    Flow exec(Frame& f) const override;
};

struct While : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Frame& f) const override;
};

struct Repeat : Stmt {
    std::vector<StmtP> body;
    ExprP cond;
    Flow exec(Frame& f) const override;
};

struct For : Stmt {
    ExprP var, from, to;
    bool down = false;
    bool isChar = false;
    StmtP body;
    Flow exec(Frame& f) const override;
};

struct CaseLabel {
    Value lo, hi;
    bool range = false;
};

struct CaseArm {
    std::vector<CaseLabel> labels;
    StmtP body;
};

struct Case : Stmt {
    ExprP e;
    Mode mode = Mode::Int;
    std::vector<CaseArm> arms;
    StmtP otherwise;
    Flow exec(Frame& f) const override;
};

struct TryExcept : Stmt {
    StmtP body;
    StmtP handler;        // the except part (all of it, or the "on" arm)
    int messageSlot = -1; // the local of "on E: Exception do", -1 for none
    int messageUp = 0;
    bool handlerIsOn = false;
    StmtP otherwise; // "else" after the "on" arms
    Flow exec(Frame& f) const override;
};

struct TryFinally : Stmt {
    StmtP body, final;
    Flow exec(Frame& f) const override;
};

struct Raise : Stmt {
    ExprP message; // null: raise the exception being handled again
    Flow exec(Frame& f) const override;
};

struct Jump : Stmt {
    Flow flow = Flow::Exit;
    Flow exec(Frame& f) const override;
};

} // namespace vesk::script::detail
