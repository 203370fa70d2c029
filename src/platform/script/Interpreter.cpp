// Evaluation of the compiled tree, and the Machine that holds a script's
// globals between runs.

#include "platform/script/Ast.h"

#include <cmath>

namespace vesk::script {

namespace detail {

// Runs a compiled script by walking its tree: expression nodes return values, and statement nodes
// return a Flow that tells the enclosing loop or routine whether to go on, break, continue or
// exit. Each routine call gets a Frame with its own cells and a link to the frame of the enclosing
// routine, while all frames of one run share an Interp with globals, limits and exception state.
// Errors travel as Fault exceptions carrying a source position and routine, which script handlers
// may catch unless they are fatal. Machine keeps the globals between runs, and Interpreter::invoke
// sets up the Interp, starts the tree and turns an escaping Fault into a RunResult.
void sourceRowColumn(const QString& src, int pos, int& row, int& col);

// State of a single run. The limits are copied from the Machine at the start, and steps and depth
// begin at zero, so a nested run started by a native routine counts separately.
struct Interp {
    Machine* machine = nullptr;
    Value* globals = nullptr;
    std::int64_t steps = 0;
    std::int64_t maxSteps = 0;
    int depth = 0;
    int maxDepth = 0;
    qsizetype maxString = 0;
    QString exception; // message of the exception being handled
    bool inHandler = false;
};

// The fault names the routine of the frame it was raised in, so an error inside a called routine
// is reported there and not at its caller. A fatal fault passes through every TryExcept.
[[noreturn]] static void raise(Frame& f, int pos, const QString& msg, bool fatal = false)
{
    throw Fault{msg, pos, f.proc, fatal};
}

// The count covers the whole run, not one routine: with maxSteps 100 the 101st step fails. The
// fault is fatal, otherwise a script could catch it inside a loop and go on. Frames without an
// Interp, used for constant evaluation, are not counted.
static inline void step(Frame& f, int pos)
{
    if (f.in && ++f.in->steps > f.in->maxSteps)
        raise(f, pos, QStringLiteral("Step limit exceeded (%1)").arg(f.in->maxSteps), true);
}

// Called with the final length before or just after a string is built. Unlike the step limit this
// fault is not fatal, so a script can handle it.
static inline void checkString(Frame& f, int pos, qsizetype n)
{
    if (f.in && n > f.in->maxString)
        raise(f, pos, QStringLiteral("String too long (%1 characters, at most %2)").arg(n).arg(f.in->maxString));
}

// ---- variables ----------------------------------------------------------

Value GlobalVar::eval(Frame& f) const
{
    return f.in->globals[slot];
}
Value* GlobalVar::ref(Frame& f) const
{
    return &f.in->globals[slot];
}

// Climbs up static links, not callers: up = 0 is the current routine, 1 the routine that declares
// it. A var parameter's cell holds only a reference, so the address returned is that of the
// caller's variable and writes land there.
Value* LocalVar::ref(Frame& f) const
{
    Frame* fr = &f;
    for (int i = 0; i < up; ++i)
        fr = fr->outer;
    Value* v = &fr->locals[slot];
    return byRef ? v->rawRef() : v;
}
Value LocalVar::eval(Frame& f) const
{
    return *ref(f);
}

Value Convert::eval(Frame& f) const
{
    // Conversion failures arrive as ScriptException without a position. They are rethrown as a
    // Fault at this node so that handlers and the error report can place them.
    Value v = e->eval(f);
    try {
        return v.convertedTo(type);
    } catch (const ScriptException& ex) {
        raise(f, pos, ex.message());
    }
}

// ---- calls --------------------------------------------------------------

Value CallScript::eval(Frame& f) const
{
    Interp* in = f.in;
    if (!in)
        throw Fault{QStringLiteral("not constant"), pos, 0, false};
    step(f, pos);
    if (in->depth >= in->maxDepth)
        raise(f, pos, QStringLiteral("Call depth limit exceeded (%1)").arg(in->maxDepth), true);
    const size_t n = fn->slotTypes.size();
    // Routines with up to 12 slots keep their cells on the native stack and need no heap
    // allocation for them. The cells must outlive the body, because nested routines and var
    // parameters point into them.
    Value small[12];
    std::vector<Value> big;
    Value* cells = small;
    if (n > std::size(small)) {
        big.resize(n);
        cells = big.data();
    }
    for (size_t i = 0; i < args.size(); ++i) {
        // A var argument stores the address of the variable. If that variable is itself a var
        // parameter, ref has already followed it, so references never form a chain.
        const Argument& a = args[i];
        if (a.byRef)
            cells[i] = Value::reference(a.e->ref(f));
        else
            cells[i] = a.e->eval(f);
    }
    // The slots after the arguments hold the locals and the result, so a function that never
    // assigns its result still returns the default of its type.
    for (size_t i = args.size(); i < n; ++i)
        cells[i] = Value::defaultFor(fn->slotTypes[i]);
    Frame callee;
    callee.locals = cells;
    callee.in = in;
    callee.proc = fn->index;
    // static link: the frame of the routine that declares fn
    Frame* outer = &f;
    // Depth 0 is the main block. A routine of depth 2 calling its sibling needs 2 - (2 - 1) = 1
    // hop, to the shared parent; calling its own child of depth 3 needs 0, as the caller's frame
    // is the parent.
    const int hops = (f.proc == 0 ? 0 : in->machine->program().unit().functions[f.proc]->depth) - (fn->depth - 1);
    for (int i = 0; i < hops && outer; ++i)
        outer = outer->outer;
    callee.outer = outer;
    ++in->depth;
    // A destructor lowers the depth, so it is also restored when the body leaves by a Fault that a
    // caller's handler then catches.
    struct Down {
        Interp* in;
        ~Down() { --in->depth; }
    } down{in};
    fn->body->exec(callee);
    if (fn->resultSlot >= 0)
        return std::move(cells[fn->resultSlot]);
    return {};
}

// The native routine receives an array of pointers: var arguments point at the script's variables,
// the others at temporaries that live until this method ends. Whatever it throws becomes a Fault
// at the call's position.
Value CallNative::eval(Frame& f) const
{
    if (!f.in)
        throw Fault{QStringLiteral("not constant"), pos, 0, false};
    const size_t n = args.size();
    Value tmp[8];
    Value* ptr[8];
    std::vector<Value> tmpBig;
    std::vector<Value*> ptrBig;
    Value* t = tmp;
    Value** p = ptr;
    // Up to 8 arguments use the fixed arrays. The vectors are sized in full beforehand, since
    // growing them later would invalidate the pointers stored in p.
    if (n > 8) {
        tmpBig.resize(n);
        ptrBig.resize(n);
        t = tmpBig.data();
        p = ptrBig.data();
    }
    for (size_t i = 0; i < n; ++i) {
        if (args[i].byRef) {
            p[i] = args[i].e->ref(f);
        } else {
            t[i] = args[i].e->eval(f);
            p[i] = &t[i];
        }
    }
    NativeCall call(p, int(n), *f.in->machine);
    Value result;
    try {
        result = fn->function(call);
        // var parameters keep the type of the caller's variable
        for (size_t i = 0; i < n; ++i)
            if (args[i].byRef && args[i].refType != Type::Variant)
                *p[i] = p[i]->convertedTo(args[i].refType);
        // The declared result type is enforced here, because later nodes read values by kind
        // without testing them again.
        if (fn->signature.result != Type::Void && fn->signature.result != Type::Variant)
            result = result.convertedTo(fn->signature.result);
    } catch (const Fault&) {
        throw;
    } catch (const ScriptException& e) {
        raise(f, pos, e.message());
    } catch (const std::exception& e) {
        raise(f, pos, QString::fromUtf8(e.what()));
    } catch (...) {
        raise(f, pos, QStringLiteral("External exception in %1").arg(fn->signature.name));
    }
    // A native routine can return a string of any length, so the limit is applied to its result as
    // well.
    if (result.kind() == Value::Kind::String)
        checkString(f, pos, result.rawString().size());
    return result;
}

// ---- operators ----------------------------------------------------------

static int compareValues(const Value& a, const Value& b)
{
    // both non-null; numbers by value, otherwise by text
    if (a.isNumeric() && b.isNumeric()) {
        // Two integers are compared without going through double, which cannot tell
        // 9007199254740993 from 9007199254740992.
        if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer)
            return a.rawInt() < b.rawInt() ? -1 : a.rawInt() > b.rawInt() ? 1 : 0;
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.kind() == Value::Kind::Boolean && b.kind() == Value::Kind::Boolean)
        return int(a.rawBool()) - int(b.rawBool());
    if (a.isNumeric() || b.isNumeric()) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int c = a.toString().compare(b.toString(), Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Maps a three-way result to the operator asked for: for 3 <= 5 the comparison gives -1, and -1 <=
// 0 is true.
static bool relational(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Le: return c <= 0;
    case Op::Gt: return c > 0;
    case Op::Ge: return c >= 0;
    default: return false;
    }
}

// Add, Sub and Mul go through unsigned numbers, where wrapping is defined; signed overflow would
// be undefined behaviour in C++.
static Value intOp(Frame& f, int pos, Op op, std::int64_t a, std::int64_t b)
{
    // wrap around like the two's complement machine arithmetic
    auto u = [](std::int64_t v) { return std::uint64_t(v); };
    switch (op) {
    case Op::Add: return Value(std::int64_t(u(a) + u(b)));
    case Op::Sub: return Value(std::int64_t(u(a) - u(b)));
    case Op::Mul: return Value(std::int64_t(u(a) * u(b)));
    case Op::IntDiv:
        if (b == 0)
            raise(f, pos, QStringLiteral("Division by zero"));
        // The smallest 64-bit integer divided by -1 does not fit and would trap on common
        // processors. The unsigned negation wraps back to the same smallest value instead.
        if (b == -1)
            return Value(std::int64_t(0 - u(a)));
        return Value(a / b);
    case Op::Mod:
        if (b == 0)
            raise(f, pos, QStringLiteral("Division by zero"));
        // The same overflow would hit the % operator, and the remainder of a division by -1 is 0
        // for every value.
        if (b == -1)
            return Value(std::int64_t(0));
        return Value(a % b);
    case Op::And: return Value(a & b);
    case Op::Or: return Value(a | b);
    case Op::Xor: return Value(a ^ b);
    // Counts outside 0 to 63 are undefined in C++, so they yield 0 here. Both shifts work on the
    // unsigned form, so Shr fills with zeros: -1 shr 63 is 1, not -1.
    case Op::Shl: return Value(b < 0 || b > 63 ? std::int64_t(0) : std::int64_t(u(a) << b));
    case Op::Shr: return Value(b < 0 || b > 63 ? std::int64_t(0) : std::int64_t(u(a) >> b));
    // Real division gives a double even for two integers: 7 / 2 is 3.5, while IntDiv gives 3.
    case Op::Div:
        if (b == 0)
            raise(f, pos, QStringLiteral("Division by zero"));
        return Value(double(a) / double(b));
    default: return Value(relational(op, a < b ? -1 : a > b ? 1 : 0));
    }
}

static Value dblOp(Frame& f, int pos, Op op, double a, double b)
{
    switch (op) {
    case Op::Add: return Value(a + b);
    case Op::Sub: return Value(a - b);
    case Op::Mul: return Value(a * b);
    case Op::Div:
        if (b == 0.0)
            raise(f, pos, QStringLiteral("Division by zero"));
        return Value(a / b);
    default: return Value(relational(op, a < b ? -1 : a > b ? 1 : 0));
    }
}

// Chooses the arithmetic from the kinds found at run time. The order of tests matters: Null first,
// then comparison, text joining, booleans, integers and at last doubles.
static Value variantOp(Frame& f, int pos, Op op, const Value& a, const Value& b)
{
    const bool rel = op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge;
    if (a.isNull() || b.isNull()) {
        if (!rel)
            return Value::null(); // Null spreads through arithmetic
        // Two Nulls count as equal. Null < 5 gives c = -1 and so true, while Null = 5 is false.
        const bool both = a.isNull() && b.isNull();
        if (op == Op::Eq)
            return Value(both);
        if (op == Op::Ne)
            return Value(!both);
        // Null sorts before every value
        const int c = both ? 0 : a.isNull() ? -1 : 1;
        return Value(relational(op, c));
    }
    try {
        if (rel)
            return Value(relational(op, compareValues(a, b)));
        const bool textA = a.kind() == Value::Kind::String || a.kind() == Value::Kind::Char;
        const bool textB = b.kind() == Value::Kind::String || b.kind() == Value::Kind::Char;
        // Only Add joins text, and only if both sides are text. \"3\" + \"4\" gives \"34\", but
        // \"3\" + 4 falls through to the integer case and gives 7.
        if (op == Op::Add && textA && textB) {
            QString s = a.toString();
            s += b.toString();
            checkString(f, pos, s.size());
            return Value(std::move(s));
        }
        const bool boolA = a.kind() == Value::Kind::Boolean, boolB = b.kind() == Value::Kind::Boolean;
        // One boolean operand is enough to make the operator logical; without this test the
        // integer branch below would work on bits.
        if ((op == Op::And || op == Op::Or || op == Op::Xor) && (boolA || boolB)) {
            const bool x = a.toBoolean(), y = b.toBoolean();
            return Value(op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y));
        }
        // A string counts as integral only if it parses as an integer, so \"12\" keeps integer
        // arithmetic while \"1.5\" goes to dblOp.
        auto isIntegral = [](const Value& v) {
            if (v.kind() == Value::Kind::Integer || v.kind() == Value::Kind::Boolean || v.kind() == Value::Kind::Empty)
                return true;
            if (v.kind() == Value::Kind::String) {
                std::int64_t i;
                return parseInteger(v.rawString(), i);
            }
            return false;
        };
        const bool ints = isIntegral(a) && isIntegral(b);
        // These operators exist only for integers, so both sides are converted even if they are
        // not integral. dblOp has no case for them.
        if (op == Op::IntDiv || op == Op::Mod || op == Op::And || op == Op::Or || op == Op::Xor || op == Op::Shl
            || op == Op::Shr)
            return intOp(f, pos, op, a.toInteger(), b.toInteger());
        if (ints && op != Op::Div)
            return intOp(f, pos, op, a.toInteger(), b.toInteger());
        // Exactly one date operand keeps the result a date. The difference of two dates is a plain
        // number.
        Value r = dblOp(f, pos, op, a.toDouble(), b.toDouble());
        // a date moved by a number of days stays a date
        if ((a.kind() == Value::Kind::Date) != (b.kind() == Value::Kind::Date) && (op == Op::Add || op == Op::Sub))
            return Value::date(r.rawDouble());
        return r;
    } catch (const ScriptException& e) {
        raise(f, pos, e.message());
    }
}

// The left operand is evaluated before the right, which matters when calls have side effects. In
// the typed modes the raw accessors are used without a kind test, so mode must match what the
// operands yield; Var leaves the choice to variantOp.
Value Binary::eval(Frame& f) const
{
    switch (mode) {
    case Mode::Int: {
        const Value a = l->eval(f);
        const Value b = r->eval(f);
        return intOp(f, pos, op, a.rawInt(), b.rawInt());
    }
    case Mode::Dbl: {
        const Value a = l->eval(f);
        const Value b = r->eval(f);
        return dblOp(f, pos, op, a.rawDouble(), b.rawDouble());
    }
    case Mode::Str: {
        Value a = l->eval(f);
        const Value b = r->eval(f);
        if (op == Op::Add) {
            // Taking over the left string's buffer avoids a copy on each append. The length is
            // checked before the append, counting a Char operand as 1.
            QString s = a.kind() == Value::Kind::String ? std::move(a.rawString()) : QString(QChar(a.rawChar()));
            const qsizetype n = s.size() + (b.kind() == Value::Kind::String ? b.rawString().size() : 1);
            checkString(f, pos, n);
            if (b.kind() == Value::Kind::String)
                s += b.rawString();
            else
                s += QChar(b.rawChar());
            return Value(std::move(s));
        }
        int c;
        if (a.kind() == Value::Kind::Char && b.kind() == Value::Kind::Char)
            c = int(a.rawChar()) - int(b.rawChar());
        else
            c = a.toString().compare(b.toString(), Qt::CaseSensitive);
        return Value(relational(op, c));
    }
    case Mode::Bool: {
        const bool a = l->eval(f).rawBool();
        const bool b = r->eval(f).rawBool();
        if (op == Op::Xor)
            return Value(a != b);
        return Value(relational(op, int(a) - int(b)));
    }
    case Mode::Var: break;
    }
    const Value a = l->eval(f);
    const Value b = r->eval(f);
    return variantOp(f, pos, op, a, b);
}

// The right side is not evaluated once the left decides: false for And, true for Or. Scripts can
// therefore guard an index or a call with the left condition.
Value ShortCircuit::eval(Frame& f) const
{
    const bool a = l->eval(f).rawBool();
    if (isAnd ? !a : a)
        return Value(a);
    return Value(r->eval(f).rawBool());
}

Value Unary::eval(Frame& f) const
{
    const Value v = e->eval(f);
    switch (mode) {
    case Mode::Int:
        if (op == Op::Not)
            return Value(~v.rawInt());
        // Unsigned negation wraps, so the smallest integer negates to itself.
        if (op == Op::Neg)
            return Value(std::int64_t(0 - std::uint64_t(v.rawInt())));
        return v;
    case Mode::Dbl: return op == Op::Neg ? Value(-v.rawDouble()) : Value(v.rawDouble());
    case Mode::Bool: return Value(!v.rawBool());
    default: break;
    }
    // Null stays Null under every unary operator, as it does in binary arithmetic.
    if (v.isNull())
        return v;
    try {
        // Not is logical for a boolean and bitwise for other values: not 5 is -6.
        if (op == Op::Not) {
            if (v.kind() == Value::Kind::Boolean)
                return Value(!v.rawBool());
            return Value(~v.toInteger());
        }
        if (v.kind() == Value::Kind::Integer)
            return op == Op::Neg ? Value(-v.rawInt()) : v;
        const double d = v.toDouble();
        if (v.kind() == Value::Kind::Date)
            return Value::date(op == Op::Neg ? -d : d);
        return Value(op == Op::Neg ? -d : d);
    } catch (const ScriptException& ex) {
        raise(f, pos, ex.message());
    }
}

// Script indexes start at 1, so in a string of length 3 index 3 reads element 2. An empty string
// rejects every index.
Value CharIndex::eval(Frame& f) const
{
    const Value sv = s->eval(f);
    const std::int64_t i = this->i->eval(f).rawInt();
    const QString& str = sv.rawString();
    if (i < 1 || i > str.size())
        raise(f, pos, QStringLiteral("Index out of range (%1 of %2)").arg(i).arg(str.size()));
    return Value(str.at(qsizetype(i - 1)));
}

// A string of one character counts as that character. Other strings give -1, which lies below
// every character code.
static std::int64_t ordinalOf(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Char: return v.rawChar();
    case Value::Kind::String:
        if (v.rawString().size() == 1)
            return v.rawString().at(0).unicode();
        return -1;
    default: return v.toInteger();
    }
}

// Null belongs to no set. Elements are tried in order, ranges include both ends, and an upper
// bound is evaluated only if the value reaches the lower one.
Value InSet::eval(Frame& f) const
{
    const Value v = e->eval(f);
    if (v.isNull())
        return Value(false);
    std::int64_t x;
    try {
        x = ordinalOf(v);
    } catch (const ScriptException& ex) {
        raise(f, pos, ex.message());
    }
    for (const SetElement& el : items) {
        const std::int64_t lo = ordinalOf(el.lo->eval(f));
        if (!el.hi) {
            if (x == lo)
                return Value(true);
        } else if (x >= lo && x <= ordinalOf(el.hi->eval(f))) {
            return Value(true);
        }
    }
    return Value(false);
}

Value ArrayLiteral::eval(Frame& f) const
{
    // As a set the literal becomes a bit mask: [0, 3] gives 1 + 8 = 9. Duplicates change nothing,
    // and ordinals outside 0 to 62 are left out, so the sign bit stays clear.
    if (asSet) {
        std::int64_t mask = 0;
        for (const ExprP& e : items) {
            const std::int64_t o = ordinalOf(e->eval(f));
            if (o >= 0 && o < 63)
                mask |= std::int64_t(1) << o;
        }
        return Value(mask);
    }
    std::vector<Value> v;
    v.reserve(items.size());
    for (const ExprP& e : items)
        v.push_back(e->eval(f));
    return Value::array(std::move(v));
}

// ---- statements ---------------------------------------------------------

Flow Empty::exec(Frame& f) const
{
    step(f, pos);
    return Flow::Normal;
}

// Anything but Normal skips the remaining statements and is passed up to the loop or routine that
// handles it.
Flow Block::exec(Frame& f) const
{
    for (const StmtP& s : list) {
        const Flow fl = s->exec(f);
        if (fl != Flow::Normal)
            return fl;
    }
    return Flow::Normal;
}

Flow Assign::exec(Frame& f) const
{
    step(f, pos);
    // The value is computed before the target's address is taken, so a failing expression leaves
    // the variable unchanged.
    Value v = e->eval(f);
    *target->ref(f) = std::move(v);
    return Flow::Normal;
}

Flow AssignChar::exec(Frame& f) const
{
    step(f, pos);
    const std::int64_t i = index->eval(f).rawInt();
    const Value c = e->eval(f);
    Value* s = target->ref(f);
    // The string is edited in place. QString shares its buffer between copies and detaches on this
    // write, so other values holding the same text do not change.
    QString& str = s->rawString();
    if (i < 1 || i > str.size())
        raise(f, pos, QStringLiteral("Index out of range (%1 of %2)").arg(i).arg(str.size()));
    str[qsizetype(i - 1)] = QChar(c.rawChar());
    return Flow::Normal;
}

Flow ExprStmt::exec(Frame& f) const
{
    step(f, pos);
    e->eval(f);
    return Flow::Normal;
}

Flow If::exec(Frame& f) const
{
    step(f, pos);
    if (cond->eval(f).rawBool())
        return then->exec(f);
    if (otherwise)
        return otherwise->exec(f);
    return Flow::Normal;
}

Flow While::exec(Frame& f) const
{
    while (true) {
        // Counting each round keeps the limit effective even if the body is empty. Continue needs
        // no test below, as it simply leads to the next check of the condition.
        step(f, pos);
        if (!cond->eval(f).rawBool())
            return Flow::Normal;
        const Flow fl = body->exec(f);
        if (fl == Flow::Break)
            return Flow::Normal;
        if (fl == Flow::Exit)
            return fl;
    }
}

Flow Repeat::exec(Frame& f) const
{
    while (true) {
        step(f, pos);
        for (const StmtP& s : body) {
            const Flow fl = s->exec(f);
            if (fl == Flow::Break)
                return Flow::Normal;
            if (fl == Flow::Exit)
                return fl;
            // Leaves only the statement list, so the condition below is still tested after
            // Continue.
            if (fl == Flow::Continue)
                break;
        }
        if (cond->eval(f).rawBool())
            return Flow::Normal;
    }
}

// Both bounds are evaluated once. The counter i is separate from the script variable, so assigning
// to that variable in the body does not change the number of rounds. An empty range leaves the
// variable untouched.
Flow For::exec(Frame& f) const
{
    step(f, pos);
    const Value a = from->eval(f);
    const Value b = to->eval(f);
    const std::int64_t lo = isChar ? a.rawChar() : a.rawInt();
    const std::int64_t hi = isChar ? b.rawChar() : b.rawInt();
    if (down ? lo < hi : lo > hi)
        return Flow::Normal;
    std::int64_t i = lo;
    while (true) {
        step(f, pos);
        *var->ref(f) = isChar ? Value(QChar(char16_t(i))) : Value(i);
        const Flow fl = body->exec(f);
        if (fl == Flow::Break)
            return Flow::Normal;
        if (fl == Flow::Exit)
            return fl;
        // Tested before the increment, so a bound at the very end of the integer range ends the
        // loop without overflow. After 1 to 3 the variable keeps 3, unless the body changed it.
        if (i == hi)
            return Flow::Normal;
        i += down ? -1 : 1;
    }
}

// The first matching label wins and later arms are not tried, so overlapping ranges depend on
// their order. Ranges include both ends.
Flow Case::exec(Frame& f) const
{
    step(f, pos);
    const Value v = e->eval(f);
    for (const CaseArm& arm : arms) {
        for (const CaseLabel& l : arm.labels) {
            bool hit = false;
            switch (mode) {
            case Mode::Int:
                hit = l.range ? (v.rawInt() >= l.lo.rawInt() && v.rawInt() <= l.hi.rawInt())
                              : v.rawInt() == l.lo.rawInt();
                break;
            case Mode::Str: {
                const QString s = v.toString();
                hit = l.range ? (s >= l.lo.rawString() && s <= l.hi.rawString()) : s == l.lo.rawString();
                break;
            }
            case Mode::Bool: hit = v.rawBool() == l.lo.rawBool(); break;
            default:
                // This break leaves the switch with hit still false, so Null matches no label and
                // ends in the else part, if there is one.
                if (v.isNull())
                    break;
                try {
                    hit = l.range ? (compareValues(v, l.lo) >= 0 && compareValues(v, l.hi) <= 0)
                                  : compareValues(v, l.lo) == 0;
                } catch (const ScriptException& ex) {
                    raise(f, pos, ex.message());
                }
                break;
            }
            if (hit)
                return arm.body->exec(f);
        }
    }
    if (otherwise)
        return otherwise->exec(f);
    return Flow::Normal;
}

Flow TryExcept::exec(Frame& f) const
{
    step(f, pos);
    try {
        return body->exec(f);
    } catch (Fault& fault) {
        // Fatal faults, such as the step or depth limit, go on to the host, so a script cannot
        // swallow them.
        if (fault.fatal || !f.in)
            throw;
        Interp* in = f.in;
        // Handlers can nest, even through calls. The outer exception is saved and comes back when
        // this handler ends, whether normally, by a jump or by a new Fault.
        const QString saved = in->exception;
        const bool savedIn = in->inHandler;
        in->exception = fault.message;
        in->inHandler = true;
        struct Restore {
            Interp* in;
            QString s;
            bool b;
            ~Restore()
            {
                in->exception = s;
                in->inHandler = b;
            }
        } restore{in, saved, savedIn};
        // A negative messageSlot means that the handler has no variable for the message. A
        // negative messageUp selects the globals, otherwise the slot is in the current frame.
        if (messageSlot >= 0) {
            Value* slot = messageUp < 0 ? &in->globals[messageSlot] : &f.locals[messageSlot];
            *slot = Value(fault.message);
        }
        return handler->exec(f);
    }
}

Flow TryFinally::exec(Frame& f) const
{
    step(f, pos);
    Flow fl;
    try {
        fl = body->exec(f);
    } catch (Fault&) {
        // The final part runs for fatal faults too, but once the step limit is exceeded its first
        // counted step raises again. A Fault from the final part replaces the one being handled;
        // otherwise the original continues and any jump is ignored.
        const Flow ff = final->exec(f);
        (void)ff;
        throw;
    }
    const Flow ff = final->exec(f);
    // A jump out of the final part overrides the body's: if the body breaks and the final part
    // exits, the result is Exit.
    return ff != Flow::Normal ? ff : fl;
}

Flow Raise::exec(Frame& f) const
{
    step(f, pos);
    // Without a message the current exception is raised again, with its text kept but the position
    // of this statement.
    if (!message) {
        if (!f.in->inHandler)
            raise(f, pos, QStringLiteral("Raise outside an exception handler"));
        raise(f, pos, f.in->exception);
    }
    const Value m = message->eval(f);
    raise(f, pos, m.toString());
}

Flow Jump::exec(Frame& f) const
{
    step(f, pos);
    return flow;
}

} // namespace detail

using namespace detail;

// Throws ScriptException because no frame is at hand here; CallNative adds the position when it
// catches it.
void NativeCall::checkLength(qsizetype length) const
{
    if (length > m_machine.m_limits.maxStringLength)
        throw ScriptException(QStringLiteral("String too long (%1 characters, at most %2)")
                                  .arg(length)
                                  .arg(m_machine.m_limits.maxStringLength));
}

QString RunError::logText() const
{
    // Gives for example \"Division by zero at 3.120\" for routine 3, source position 120.
    return message + QStringLiteral(" at ") + QString::number(procedure) + u'.' + QString::number(position);
}

Machine::Machine(std::shared_ptr<const Program> program) : m_program(std::move(program))
{
    reset();
}
Machine::~Machine() = default;

void Machine::reset()
{
    m_globals = m_program->unit().globalInit;
}

const Value& Machine::variable(int index) const
{
    return m_globals.at(size_t(index));
}

void Machine::setVariable(int index, const Value& value)
{
    // at() rejects a bad index, including a negative one, which becomes huge as size_t. The
    // conversion comes before the store, so if it throws the variable keeps its old value.
    const Type t = m_program->unit().globalTypes.at(size_t(index));
    m_globals[size_t(index)] = value.convertedTo(t);
}

QString Machine::currentException() const
{
    // Empty when nothing is running or the current run is not inside a handler.
    return m_active && m_active->inHandler ? m_active->exception : QString();
}

int Machine::variableIndex(const QString& name) const
{
    // Names are looked up in lower case, so the search ignores case; -1 means not found.
    return m_program->unit().hostVariableIndex.value(name.toLower(), -1);
}

// A value of the host's handed to a routine, by value or as a var parameter.
struct HeldValue : Expr {
    // Not owned: the value must stay at this address for as long as the node is used.
    Value* target = nullptr;
    Value eval(Frame&) const override { return *target; }
    Value* ref(Frame&) const override { return target; }
};

struct Interpreter {
    static RunResult invoke(Machine& m, int procedure, const std::vector<Value>& arguments)
    {
        const Unit& u = m.m_program->unit();
        RunResult r;
        Interp in;
        in.machine = &m;
        // A raw pointer into the Machine's vector, so the vector must keep its storage until the
        // run ends.
        in.globals = m.m_globals.data();
        in.maxSteps = m.m_limits.maxSteps;
        in.maxDepth = m.m_limits.maxDepth;
        in.maxString = m.m_limits.maxStringLength;
        // A native routine may start another run on the same Machine. The previous Interp is put
        // back on every way out, so currentException speaks for the outer run again.
        struct Active {
            Machine& m;
            detail::Interp* saved;
            ~Active() { m.m_active = saved; }
        } active{m, m.m_active};
        m.m_active = &in;
        Frame top;
        top.in = &in;
        top.proc = 0;
        try {
            if (procedure < 0 || procedure >= int(u.functions.size()) || !u.functions[size_t(procedure)]->body)
                throw Fault{QStringLiteral("Unknown procedure"), 0, 0, true};
            if (procedure == 0) {
                u.functions[0]->body->exec(top);
            } else {
                const Function& fn = *u.functions[size_t(procedure)];
                const auto& params = fn.signature.parameters;
                if (arguments.size() != params.size())
                    throw Fault{QStringLiteral("Invalid number of parameters"), 0, 0, true};
                // the host's arguments, held here so that var parameters can write them
                if (!fn.topLevel)
                    throw Fault{QStringLiteral("Unknown procedure"), 0, 0, true};
                // The host's call is built as an ordinary call node, so it gets the same depth
                // check, default locals and var handling as a call within a script.
                CallScript call;
                call.fn = &fn;
                call.type = fn.signature.result;
                // Sized before the loop because the nodes keep addresses of its elements. After
                // the call it also holds what the routine wrote to its var parameters.
                r.arguments.resize(arguments.size());
                for (size_t i = 0; i < arguments.size(); ++i) {
                    try {
                        r.arguments[i] = arguments[i].convertedTo(params[i].type);
                    } catch (const ScriptException& e) {
                        throw Fault{e.message(), 0, 0, true};
                    }
                    auto held = std::make_unique<HeldValue>();
                    held->target = &r.arguments[i];
                    held->type = params[i].type;
                    call.args.push_back(Argument{std::move(held), params[i].byRef, params[i].type});
                }
                r.result = call.eval(top);
            }
        } catch (const Fault& fault) {
            r.ok = false;
            r.error.message = fault.message;
            r.error.procedure = std::max(0, fault.procedure);
            // Routine 0 is the main block and gets no procedure name.
            if (r.error.procedure > 0 && r.error.procedure < int(u.functions.size()))
                r.error.procedureName = u.functions[size_t(r.error.procedure)]->name;
            r.error.position = std::max(0, fault.pos);
            sourceRowColumn(u.source, r.error.position, r.error.row, r.error.column);
        } catch (const std::bad_alloc&) {
            r.ok = false;
            r.error.message = QStringLiteral("Out of memory");
        }
        return r;
    }
};

RunResult Machine::run()
{
    // A script with no main block is not an error: the result keeps its defaults, and ok is set
    // only on failure.
    if (!m_program->hasMainBlock())
        return RunResult{};
    return Interpreter::invoke(*this, 0, {});
}

RunResult Machine::call(int procedure, const std::vector<Value>& arguments)
{
    // Index 0 is the main block, which is started through run and not as a procedure.
    if (procedure <= 0) {
        RunResult r;
        r.ok = false;
        r.error.message = QStringLiteral("Unknown procedure");
        return r;
    }
    return Interpreter::invoke(*this, procedure, arguments);
}

RunResult Machine::call(const QString& procedure, const std::vector<Value>& arguments)
{
    const int i = m_program->procedureIndex(procedure);
    if (i < 0) {
        RunResult r;
        r.ok = false;
        r.error.message = QStringLiteral("Unknown procedure '%1'").arg(procedure);
        return r;
    }
    return call(i, arguments);
}

} // namespace vesk::script
