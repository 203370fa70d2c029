// Parser and checker: tokens to the resolved tree of Ast.h, in one pass
// (Pascal declares before use). The first error stops the compilation.

#include "platform/script/Ast.h"
#include "platform/script/Lexer.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace vesk::script {

using namespace detail;

namespace {

// Turns script text into the slot-resolved, type-checked tree that the interpreter runs, by
// recursive descent over a finished token list. Program::compile prepares a Unit, then
// parseProgram fills the scopes with library, host and script names and reads the declarations and
// the main block. The parser writes slots, initial values and routines straight into the Unit,
// while statement and expression methods return owned subtrees; coerce inserts conversions and
// fold reduces constant operands to literals. Failures travel as exceptions, which compile and
// parseDeclaration turn into text. Environment must be filled beforehand, and its function
// declarations go through the same heading parser.
struct CompileFault {
    int pos;
    QString text;
};

// What a name stands for in one scope. The kind decides which fields count: Var uses depth, slot
// and byRef, Const uses value, Func uses fn, Native uses native. Neither pointer owns: a Function
// belongs to Unit::functions, and a native entry lives in the library's list or in Unit::natives.
struct Symbol {
    enum class K : std::uint8_t { Var, Const, Func, Native, TypeName };
    K k = K::Var;
    Type type = Type::Variant;
    int depth = 0; // 0: global; n: locals of a routine nested n deep
    int slot = 0;
    // Set for var and out parameters. The symbol keeps the declared type for checking, although
    // the routine's slot for it is typed Variant.
    bool byRef = false;
    Value value;
    Function* fn = nullptr;
    const HostFunction* native = nullptr;
};

// Keys are lower case because lookups use the token's lower-cased text. All integer widths map to
// Type::Integer, so a variable declared as byte is an ordinary Integer slot here, with no narrower
// range.
const QHash<QString, Type>& typeNames()
{
    static const QHash<QString, Type> t = {
        {"integer", Type::Integer},      {"longint", Type::Integer},    {"cardinal", Type::Integer},
        {"byte", Type::Integer},         {"word", Type::Integer},       {"shortint", Type::Integer},
        {"smallint", Type::Integer},     {"int64", Type::Integer},      {"longword", Type::Integer},
        {"nativeint", Type::Integer},    {"double", Type::Double},      {"extended", Type::Double},
        {"single", Type::Double},        {"real", Type::Double},        {"currency", Type::Double},
        {"tdatetime", Type::DateTime},   {"tdate", Type::DateTime},     {"ttime", Type::DateTime},
        {"string", Type::String},        {"ansistring", Type::String},  {"widestring", Type::String},
        {"unicodestring", Type::String}, {"shortstring", Type::String}, {"char", Type::Char},
        {"ansichar", Type::Char},        {"widechar", Type::Char},      {"boolean", Type::Boolean},
        {"variant", Type::Variant},      {"olevariant", Type::Variant}, {"treplaceflags", Type::Set},
    };
    return t;
}

// DateTime counts as a number, so dates can be added and compared with numbers. Such arithmetic
// gives Double, which coerce turns back into DateTime on assignment to a date variable.
bool isNumeric(Type t)
{
    return t == Type::Integer || t == Type::Double || t == Type::DateTime;
}
// Char and String mix freely as operands: 'a' + 'bc' joins a Char and a String and gives a String.
bool isText(Type t)
{
    return t == Type::String || t == Type::Char;
}

// Bounds the recursion of the parser itself. A pair of parentheses costs two levels, one in
// parseFactor and one in parseExpr, so in the main block x := ((...y...)) passes with 98 pairs (1
// + 2 * 99 = 199) and fails with 99 (201).
constexpr int MaxNesting = 200;
// Bounds the depth of the finished tree. A long a + b + c + ... is read in a loop and adds no
// nesting, yet each operator puts another level on top of the tree, so MaxNesting alone would not
// stop it.
constexpr int MaxHeight = 1000;

// Serves one text and one Unit, once. Source and Unit are held by reference and must outlive the
// parser.
class Parser {
public:
    // The token list must not be empty: peek clamps to size() - 1, which would wrap around for an
    // empty list.
    Parser(const QString& src, std::vector<Token> toks, Unit& unit) : m_src(src), m_t(std::move(toks)), m_u(unit) {}

    // Reads a single heading with at most one semicolon after it. No scope is open here, so a
    // default value can be built from literals, True and False, but a named constant is an unknown
    // identifier.
    void parseDeclarationOnly(Signature& sig)
    {
        sig = parseHeading();
        if (peek().is(";"))
            next();
        if (peek().kind != Tok::End)
            fail(peek().pos, QStringLiteral("';' expected"));
    }

    void parseProgram(const Environment& env);
    // Where the parser stands: the place of a failure that is not its own.
    int position() const { return peek().pos; }

private:
    const QString& m_src;
    // Not changed after construction, so the Token references that methods take from peek and next
    // stay valid while the parser moves on.
    std::vector<Token> m_t;
    // Index of the current token. It stops at the last token and does not run past it.
    size_t m_p = 0;
    Unit& m_u;
    // Innermost scope last. During a program, [0] holds the library and host functions and [1] the
    // host variables and script globals; above them comes one scope per open routine and one per
    // "on" arm.
    std::vector<QHash<QString, Symbol>> m_scopes;
    std::vector<Function*> m_fnStack; // routines being compiled
    // Loops open around the current statement within the current routine; at zero, Break and
    // Continue are refused.
    int m_loops = 0;
    int m_nest = 0;

    // Counts one level for as long as the object lives, so early returns need no cleanup. If the
    // constructor fails, its destructor does not run and the count stays raised, which is one
    // reason not to go on with a parser after an error.
    struct Nest {
        Parser& p;
        explicit Nest(Parser& pp, int pos) : p(pp)
        {
            if (++p.m_nest > MaxNesting)
                p.fail(pos, QStringLiteral("Nesting too deep"));
        }
        ~Nest() { --p.m_nest; }
    };

    // Because it does not return, callers can end a branch with it and need no dummy value
    // afterwards.
    [[noreturn]] void fail(int pos, const QString& text) { throw CompileFault{pos, text}; }
    // Looking past the end yields the last token again, so lookahead needs no bounds check by the
    // caller.
    const Token& peek(int k = 0) const { return m_t[std::min(m_p + size_t(k), m_t.size() - 1)]; }
    // Returns the current token and steps past it, except for the last one, which is returned
    // again on further calls.
    const Token& next()
    {
        const Token& t = m_t[m_p];
        if (m_p + 1 < m_t.size())
            ++m_p;
        return t;
    }
    bool accept(const char* sym)
    {
        if (peek().is(sym)) {
            next();
            return true;
        }
        return false;
    }
    // On a mismatch nothing is consumed and the error points at the unexpected token. Words are
    // shown in capitals and signs as they are: 'BEGIN' expected, but ';' expected.
    void expect(const char* sym)
    {
        if (!accept(sym)) {
            QString s = QString::fromLatin1(sym);
            if (s.at(0).isLetter())
                s = s.toUpper();
            fail(peek().pos, QStringLiteral("'%1' expected").arg(s));
        }
    }
    bool isIdentNamed(const char* n) const { return peek().kind == Tok::Ident && peek().lower == QLatin1String(n); }
    QString expectIdent()
    {
        if (peek().kind != Tok::Ident)
            fail(peek().pos, QStringLiteral("Identifier expected"));
        return next().text;
    }

    // 0 in the main block and global declarations, 1 in a top-level routine. Symbols are stamped
    // with this number, and varRef later subtracts it.
    int depth() const { return int(m_fnStack.size()); }
    // Outside any routine this is the main block, so functions[0] must exist by then; compile adds
    // it before parsing starts.
    Function* current() const { return m_fnStack.empty() ? m_u.functions[0].get() : m_fnStack.back(); }

    // Searches from the innermost scope outwards, so a local hides a global and a global hides a
    // library function. The result points into the hash and must not be kept across a declaration
    // in that scope; parsing an expression declares nothing, so callers may hold it that long.
    const Symbol* lookup(const QString& lower) const
    {
        for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
            auto f = it->constFind(lower);
            if (f != it->constEnd())
                return &f.value();
        }
        return nullptr;
    }
    // Names clash without regard to case, and only within the innermost scope. A script global may
    // therefore reuse a library name from scope [0], but not the name of a host variable, which
    // shares scope [1].
    void declare(const QString& name, int pos, Symbol s)
    {
        const QString lower = name.toLower();
        auto& scope = m_scopes.back();
        if (scope.contains(lower))
            fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(name));
        scope.insert(lower, std::move(s));
    }
    // A new variable of the scope being compiled; its slot.
    int addVariable(const QString& name, int pos, Type t, const Value& init)
    {
        Symbol s;
        s.k = Symbol::K::Var;
        s.type = t;
        s.depth = depth();
        // A global's slot indexes globalTypes and globalInit, which must grow together. In a
        // routine the slot indexes slotTypes and init is not used, since callers pass an initial
        // value only at depth 0.
        if (depth() == 0) {
            s.slot = int(m_u.globalTypes.size());
            m_u.globalTypes.push_back(t);
            // An empty Value means no initialiser was given. Otherwise the value is converted once
            // here, so the stored value already has the variable's type.
            m_u.globalInit.push_back(init.isEmpty() ? Value::defaultFor(t) : init.convertedTo(t));
        } else {
            Function* fn = current();
            s.slot = int(fn->slotTypes.size());
            fn->slotTypes.push_back(t);
        }
        declare(name, pos, s);
        return s.slot;
    }

    // The scopes are not consulted, so a variable that happens to be called Integer does not
    // disturb the type name. "array of const" is the one array form accepted.
    Type parseType()
    {
        if (accept("array")) {
            expect("of");
            expect("const");
            return Type::ArrayOfConst;
        }
        if (peek().kind != Tok::Ident)
            fail(peek().pos, QStringLiteral("Type expected"));
        const Token& t = next();
        auto f = typeNames().constFind(t.lower);
        if (f == typeNames().constEnd())
            fail(t.pos, QStringLiteral("Unknown type '%1'").arg(t.text));
        return f.value();
    }

    // Relies on fold: an expression is constant exactly when it came back as a Literal. 2 * 3 + 1
    // becomes 6, then 7, and passes; a function call is not folded, so it is refused even with
    // constant arguments. The test also makes the cast valid.
    Value constValue()
    {
        const int pos = peek().pos;
        ExprP e = parseExpr();
        if (!e->isLiteral())
            fail(pos, QStringLiteral("Constant expression expected"));
        return static_cast<Literal*>(e.get())->v;
    }

    // Shared by script routines and host declarations. It stops after the parameter list or result
    // type, leaving the semicolon to the caller.
    Signature parseHeading()
    {
        Signature sig;
        const bool isFunction = peek().is("function");
        if (!isFunction && !peek().is("procedure"))
            fail(peek().pos, QStringLiteral("'PROCEDURE' expected"));
        next();
        sig.name = expectIdent();
        if (accept("(")) {
            if (!peek().is(")")) {
                do {
                    bool byRef = false;
                    // var and out are treated alike, as by reference. const is read and dropped:
                    // such a parameter is recorded as an ordinary by-value one.
                    if (accept("var") || accept("out"))
                        byRef = true;
                    else
                        accept("const");
                    std::vector<QString> names{expectIdent()};
                    while (accept(","))
                        names.push_back(expectIdent());
                    // A parameter without a type is a Variant.
                    Type t = Type::Variant;
                    if (accept(":"))
                        t = parseType();
                    Value def;
                    bool hasDef = false;
                    if (peek().is("=")) {
                        const int at = next().pos;
                        // A default is a bare value without storage, so there would be nothing for
                        // a by-reference parameter to refer to.
                        if (byRef)
                            fail(at,
                                 QStringLiteral("Default parameter '%1' must be by-value or const").arg(names.back()));
                        if (t == Type::ArrayOfConst)
                            fail(at, QStringLiteral("Parameters of this type cannot have default values"));
                        const int valuePos = peek().pos;
                        def = constValue();
                        // Tested first so that a bad default is reported as a type mismatch at the
                        // value itself; the conversion below can then rely on it.
                        checkConstFits(def, t, valuePos);
                        def = def.convertedTo(t);
                        hasDef = true;
                    }
                    // The names of one group share everything: a, b: Integer = 1 gives two
                    // parameters, each with the default 1.
                    for (const QString& n : names)
                        sig.parameters.push_back(Parameter{n, t, byRef, hasDef, def});
                } while (accept(";"));
            }
            expect(")");
        }
        if (isFunction) {
            expect(":");
            sig.result = parseType();
        }
        return sig;
    }

    // ---- declarations -------------------------------------------------

    void parseDeclarations()
    {
        // Sections may come in any order and repeat. The loop ends at the first token that opens
        // none of them and leaves it in place, so the caller decides whether it is acceptable.
        while (true) {
            if (accept("var")) {
                do
                    parseVarGroup();
                while (peek().kind == Tok::Ident);
            } else if (accept("const")) {
                do
                    parseConst();
                while (peek().kind == Tok::Ident);
            } else if (peek().is("procedure") || peek().is("function")) {
                parseRoutine();
            } else if (peek().is("type")) {
                // Recognised only to give a clearer message than a missing BEGIN.
                fail(peek().pos, QStringLiteral("Type declarations are not supported"));
            } else {
                return;
            }
        }
    }

    // The type follows the names, so they are collected first, each with its position, and a
    // duplicate is then reported at the name concerned.
    void parseVarGroup()
    {
        std::vector<std::pair<QString, int>> names;
        names.emplace_back(peek().text, peek().pos);
        expectIdent();
        while (accept(",")) {
            names.emplace_back(peek().text, peek().pos);
            expectIdent();
        }
        expect(":");
        const Type t = parseType();
        if (t == Type::ArrayOfConst)
            fail(peek().pos, QStringLiteral("Type mismatch"));
        Value init;
        if (accept("=")) {
            // Only a single global can have an initialiser, because addVariable has nowhere to
            // keep one for a routine's local.
            if (names.size() != 1 || depth() > 0)
                fail(peek().pos, QStringLiteral("';' expected"));
            init = constValue();
            checkConstFits(init, t, peek().pos);
        }
        expect(";");
        for (auto& [n, pos] : names)
            addVariable(n, pos, t, init);
    }

    // Tries the conversion and discards the result; its purpose is to turn a conversion error into
    // a compile error at a chosen position.
    void checkConstFits(const Value& v, Type t, int pos)
    {
        try {
            (void)v.convertedTo(t);
        } catch (const ScriptException&) {
            fail(pos, QStringLiteral("Type mismatch"));
        }
    }

    void parseConst()
    {
        const int pos = peek().pos;
        const QString name = expectIdent();
        if (accept(":")) {
            // a typed constant is an initialised variable
            const Type t = parseType();
            expect("=");
            const Value v = constValue();
            checkConstFits(v, t, pos);
            expect(";");
            // A global typed constant takes a slot and can be assigned to like a variable. Inside
            // a routine it is a plain Const whose converted value is copied to each use, and
            // assigning to it is refused.
            if (depth() == 0) {
                addVariable(name, pos, t, v);
            } else {
                Symbol s;
                s.k = Symbol::K::Const;
                s.type = t;
                s.value = v.convertedTo(t);
                declare(name, pos, s);
            }
            return;
        }
        expect("=");
        // constValue is not used because the expression's type is needed as well: 'a' makes a Char
        // constant and 'ab' a String one.
        ExprP e = parseExpr();
        if (!e->isLiteral())
            fail(pos, QStringLiteral("Constant expression expected"));
        expect(";");
        Symbol s;
        s.k = Symbol::K::Const;
        s.type = e->type;
        s.value = static_cast<Literal*>(e.get())->v;
        // Declared only after its value is read, so the value cannot refer to the new constant
        // itself.
        declare(name, pos, s);
    }

    void parseRoutine()
    {
        const int pos = peek().pos;
        // a routine declared inside another nests as deep as blocks do
        Nest guard(*this, pos);
        Signature sig = parseHeading();
        expect(";");
        const QString lower = sig.name.toLower();
        Function* fn = nullptr;
        // a body for an earlier "forward" heading
        if (auto f = m_scopes.back().constFind(lower); f != m_scopes.back().constEnd()) {
            // Only an entry from the same level that still lacks a body can be completed; any
            // other symbol of that name in this scope is a duplicate.
            if (f->k == Symbol::K::Func && f->fn && !f->fn->defined && f->fn->depth == depth() + 1) {
                fn = f->fn;
                if (fn->signature.parameters.size() != sig.parameters.size() || fn->signature.result != sig.result)
                    fail(pos, QStringLiteral("Declaration of '%1' differs from previous declaration").arg(sig.name));
            } else {
                fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(sig.name));
            }
        }
        if (!fn) {
            // Each Function is allocated on its own, so the raw pointers held by symbols,
            // m_fnStack and CallScript nodes stay valid when the functions list grows.
            auto owned = std::make_unique<Function>();
            fn = owned.get();
            fn->name = sig.name;
            fn->signature = sig;
            // Must be read before the push_back below, so that the index equals the routine's
            // place in the list. The main block holds place 0, so routines start at 1.
            fn->index = int(m_u.functions.size());
            fn->depth = depth() + 1;
            fn->topLevel = depth() == 0;
            for (const Parameter& p : sig.parameters)
                fn->slotTypes.push_back(p.byRef ? Type::Variant : p.type);
            // Slots run parameters, result, locals: a function with two parameters has them in 0
            // and 1, its result in 2 and its first local in 3.
            if (sig.result != Type::Void) {
                fn->resultSlot = int(fn->slotTypes.size());
                fn->slotTypes.push_back(sig.result);
            }
            m_u.functions.push_back(std::move(owned));
            // Only top-level routines are entered here, so procedureIndex cannot find nested ones.
            if (fn->topLevel)
                m_u.topLevel.insert(lower, fn->index);
            Symbol s;
            s.k = Symbol::K::Func;
            s.fn = fn;
            s.type = sig.result;
            // The name is declared before the body is read, which lets the routine call itself and
            // lets later routines call one that so far has only a forward heading.
            declare(sig.name, pos, s);
        }
        // Leaves defined false. parseProgram checks at the very end that a body did follow.
        if (accept("forward")) {
            expect(";");
            return;
        }
        fn->defined = true;
        // Must come before the symbols below are made: depth() has to count this routine already
        // when they are stamped with it.
        m_fnStack.push_back(fn);
        m_scopes.emplace_back();
        // Uses the stored signature, so after a forward heading the parameter names of that first
        // heading apply in the body. Parameters were given the first slots, hence slot i.
        for (size_t i = 0; i < fn->signature.parameters.size(); ++i) {
            const Parameter& p = fn->signature.parameters[i];
            Symbol s;
            s.k = Symbol::K::Var;
            s.type = p.type;
            s.depth = depth();
            s.slot = int(i);
            s.byRef = p.byRef;
            declare(p.name, pos, s);
        }
        // Makes the result available as Result. It sits in the same scope as the locals, so a
        // local variable of that name is refused as a duplicate.
        if (fn->resultSlot >= 0) {
            Symbol s;
            s.k = Symbol::K::Var;
            s.type = fn->signature.result;
            s.depth = depth();
            s.slot = fn->resultSlot;
            m_scopes.back().insert(QStringLiteral("result"), s);
        }
        parseDeclarations();
        // Loops are counted per routine: Break in this body must not be accepted because of a loop
        // around some other code.
        const int loops = m_loops;
        m_loops = 0;
        if (!peek().is("begin"))
            fail(peek().pos, QStringLiteral("'BEGIN' expected"));
        fn->body = parseBlock();
        m_loops = loops;
        expect(";");
        // The names disappear here, but the Function and its slots remain in the Unit.
        m_scopes.pop_back();
        m_fnStack.pop_back();
    }

    // ---- statements ---------------------------------------------------

    StmtP parseBlock()
    {
        auto b = std::make_unique<Block>();
        b->pos = peek().pos;
        expect("begin");
        parseStatementList(b->list, "end");
        expect("end");
        return b;
    }

    // Semicolons separate statements, so "a; end" yields a and then an Empty statement. The
    // terminator is checked but not consumed. The second one serves try, whose body may end at
    // either except or finally.
    void parseStatementList(std::vector<StmtP>& list, const char* terminator, const char* other = nullptr)
    {
        while (true) {
            list.push_back(parseStatement());
            if (accept(";"))
                continue;
            if (peek().is(terminator) || (other && peek().is(other)))
                return;
            // Separates a text that stops early from a mere missing semicolon.
            if (peek().kind == Tok::End)
                fail(peek().pos, QStringLiteral("Unexpected end of file"));
            fail(peek().pos, QStringLiteral("';' expected"));
        }
    }

    // Guarded by Nest because compound statements call back into it, directly or through
    // parseStatementList.
    StmtP parseStatement()
    {
        Nest guard(*this, peek().pos);
        const Token& t = peek();
        if (t.is("begin"))
            return parseBlock();
        if (t.is("if"))
            return parseIf();
        if (t.is("while"))
            return parseWhile();
        if (t.is("repeat"))
            return parseRepeat();
        if (t.is("for"))
            return parseFor();
        if (t.is("case"))
            return parseCase();
        if (t.is("try"))
            return parseTry();
        if (t.is("raise"))
            return parseRaise();
        if (t.kind == Tok::Ident) {
            // Exit, Break and Continue arrive as plain identifiers, not keywords, so they have to
            // be tested before the general identifier case, and only when the script has not
            // declared the name.
            if (t.lower == QLatin1String("exit") && !lookupUser("exit"))
                return parseExit();
            if ((t.lower == QLatin1String("break") || t.lower == QLatin1String("continue")) && !lookupUser(t.lower)) {
                auto j = std::make_unique<Jump>();
                j->pos = t.pos;
                j->flow = t.lower == QLatin1String("break") ? Flow::Break : Flow::Continue;
                if (m_loops == 0)
                    fail(t.pos, QStringLiteral("'%1' outside a loop").arg(t.text));
                next();
                return j;
            }
            return parseSimpleStatement();
        }
        // The token is left for the caller. This is what allows "begin end", stray semicolons and
        // "if a then else b".
        if (t.is(";") || t.is("end") || t.is("until") || t.is("except") || t.is("finally") || t.is("else")) {
            auto e = std::make_unique<Empty>();
            e->pos = t.pos;
            return e;
        }
        if (t.kind == Tok::End)
            fail(t.pos, QStringLiteral("Unexpected end of file"));
        fail(t.pos, QStringLiteral("Syntax error"));
    }

    // A user declaration of that name hides the statement words Exit, Break, Continue.
    bool lookupUser(const QString& lower) const
    {
        // Stops before scope [0], the library and host functions. With three scopes it looks at 2,
        // then 1.
        for (size_t i = m_scopes.size(); i-- > 1;)
            if (m_scopes[i].contains(lower))
                return true;
        return false;
    }

    // Exit(5) becomes a block of two statements, an assignment to the result slot and then the
    // jump, so no special node is needed. The form with a value is refused in procedures and in
    // the main block, which have no result.
    StmtP parseExit()
    {
        const int pos = next().pos;
        auto j = std::make_unique<Jump>();
        j->pos = pos;
        j->flow = Flow::Exit;
        if (accept("(")) {
            Function* fn = depth() > 0 ? current() : nullptr;
            if (!fn || fn->resultSlot < 0)
                fail(pos, QStringLiteral("Invalid number of parameters"));
            auto b = std::make_unique<Block>();
            b->pos = pos;
            auto a = std::make_unique<Assign>();
            a->pos = pos;
            a->target = localRef(fn->resultSlot, 0, false, fn->signature.result, pos);
            a->e = coerce(parseExpr(), fn->signature.result, pos);
            expect(")");
            b->list.push_back(std::move(a));
            b->list.push_back(std::move(j));
            return b;
        }
        return j;
    }

    // The inner parseStatement runs first and takes any else it meets, so in "if a then if b then
    // x else y" the else belongs to "if b".
    StmtP parseIf()
    {
        auto s = std::make_unique<If>();
        s->pos = next().pos;
        s->cond = condition();
        expect("then");
        s->then = parseStatement();
        if (accept("else"))
            s->otherwise = parseStatement();
        return s;
    }

    // A Boolean passes unchanged, a Variant gets a conversion node, and any other type, such as
    // Integer, is a type mismatch.
    ExprP condition()
    {
        const int pos = peek().pos;
        return coerce(parseExpr(), Type::Boolean, pos);
    }

    StmtP parseWhile()
    {
        auto s = std::make_unique<While>();
        s->pos = next().pos;
        s->cond = condition();
        expect("do");
        ++m_loops;
        s->body = parseStatement();
        --m_loops;
        return s;
    }

    // Holds a whole statement list, since repeat and until already enclose the body. The loop
    // count drops again before the condition is read.
    StmtP parseRepeat()
    {
        auto s = std::make_unique<Repeat>();
        s->pos = next().pos;
        ++m_loops;
        parseStatementList(s->body, "until");
        --m_loops;
        expect("until");
        s->cond = condition();
        return s;
    }

    // The control variable must be Integer or Char. Both bounds are coerced to its type, so a
    // Variant bound is converted at run time while a Double bound is refused.
    StmtP parseFor()
    {
        auto s = std::make_unique<For>();
        s->pos = next().pos;
        const int vpos = peek().pos;
        s->var = parseVariable();
        if (s->var->type != Type::Integer && s->var->type != Type::Char)
            fail(vpos, QStringLiteral("Ordinal variable expected"));
        s->isChar = s->var->type == Type::Char;
        expect(":=");
        int p = peek().pos;
        s->from = coerce(parseExpr(), s->var->type, p);
        if (accept("downto"))
            s->down = true;
        else
            expect("to");
        p = peek().pos;
        s->to = coerce(parseExpr(), s->var->type, p);
        expect("do");
        ++m_loops;
        s->body = parseStatement();
        --m_loops;
        return s;
    }

    // The selector's type fixes the mode once for all labels. Double and DateTime selectors are
    // refused.
    StmtP parseCase()
    {
        auto s = std::make_unique<Case>();
        s->pos = next().pos;
        const int epos = peek().pos;
        s->e = parseExpr();
        const Type t = s->e->type;
        Type labelType = t;
        if (t == Type::Integer)
            s->mode = Mode::Int;
        else if (t == Type::Char || t == Type::String)
            s->mode = Mode::Str;
        else if (t == Type::Boolean)
            s->mode = Mode::Bool;
        else if (t == Type::Variant)
            s->mode = Mode::Var;
        else
            fail(epos, QStringLiteral("Ordinal expression expected"));
        // Char selectors share the Str mode, so their labels are stored as strings as well.
        if (t == Type::Char)
            labelType = Type::String;
        expect("of");
        // An arm without a semicolon after it must be the last one; after a semicolon, else or end
        // may still follow directly.
        while (!peek().is("else") && !peek().is("end")) {
            CaseArm arm;
            do {
                CaseLabel l;
                const int lp = peek().pos;
                l.lo = labelValue(labelType, lp);
                if (accept("..")) {
                    l.hi = labelValue(labelType, peek().pos);
                    l.range = true;
                }
                arm.labels.push_back(std::move(l));
            } while (accept(","));
            expect(":");
            arm.body = parseStatement();
            s->arms.push_back(std::move(arm));
            if (!accept(";"))
                break;
        }
        if (accept("else")) {
            auto b = std::make_unique<Block>();
            b->pos = peek().pos;
            // The else part takes several statements up to end, unlike an arm, which takes one.
            parseStatementList(b->list, "end");
            s->otherwise = std::move(b);
        }
        expect("end");
        return s;
    }

    // The kind tests make labels stricter than conversion would be: for a String selector the
    // label 1 is a type mismatch. The exceptions without text are thrown only to reach the handler
    // below, which reports the position. Labels for a Variant selector are kept unconverted.
    Value labelValue(Type t, int pos)
    {
        const Value v = constValue();
        if (t == Type::Variant)
            return v;
        try {
            if (t == Type::String && v.kind() != Value::Kind::String && v.kind() != Value::Kind::Char)
                throw ScriptException(QString());
            if (t == Type::Integer && v.kind() != Value::Kind::Integer)
                throw ScriptException(QString());
            return v.convertedTo(t);
        } catch (const ScriptException&) {
            fail(pos, QStringLiteral("Type mismatch"));
        }
    }

    // Reads the body first and then lets the word that ended it choose between TryFinally and
    // TryExcept.
    StmtP parseTry()
    {
        const int pos = next().pos;
        auto body = std::make_unique<Block>();
        body->pos = pos;
        parseStatementList(body->list, "except", "finally");
        if (accept("finally")) {
            auto s = std::make_unique<TryFinally>();
            s->pos = pos;
            s->body = std::move(body);
            auto fin = std::make_unique<Block>();
            fin->pos = peek().pos;
            parseStatementList(fin->list, "end");
            expect("end");
            s->final = std::move(fin);
            return s;
        }
        expect("except");
        auto s = std::make_unique<TryExcept>();
        s->pos = pos;
        s->body = std::move(body);
        if (peek().is("on")) {
            // "on [E:] ExceptionClass do statement" arms: every exception is
            // of the one class Exception here, so the first arm handles it.
            s->handlerIsOn = true;
            // All arms are parsed and checked, but only the first is kept; the others are dropped
            // when h goes out of scope.
            while (peek().is("on")) {
                next();
                QString var;
                QString cls = expectIdent();
                if (accept(":")) {
                    var = cls;
                    cls = expectIdent();
                }
                expect("do");
                // A scope for each arm, so its variable is visible there alone and may hide an
                // outer name. The slot stays reserved after the scope is gone.
                m_scopes.emplace_back();
                int slot = -1;
                if (!var.isEmpty()) {
                    if (depth() == 0) {
                        slot = int(m_u.globalTypes.size());
                        m_u.globalTypes.push_back(Type::String);
                        m_u.globalInit.push_back(Value(QString()));
                    } else {
                        slot = int(current()->slotTypes.size());
                        current()->slotTypes.push_back(Type::String);
                    }
                    Symbol sym;
                    sym.k = Symbol::K::Var;
                    sym.type = Type::String;
                    sym.depth = depth();
                    sym.slot = slot;
                    // E.Message reads the slot; E alone is the message too.
                    m_scopes.back().insert(var.toLower(), sym);
                    // Tells parseVariable that this name may be followed by ".Message".
                    m_excVars.insert(var.toLower());
                }
                StmtP h = parseStatement();
                m_scopes.pop_back();
                if (!var.isEmpty())
                    m_excVars.remove(var.toLower());
                if (!s->handler) {
                    s->handler = std::move(h);
                    s->messageSlot = slot;
                    // -1 marks a message slot among the globals, 0 one in the frame of the running
                    // routine.
                    s->messageUp = depth() == 0 ? -1 : 0;
                }
                if (!accept(";"))
                    break;
            }
            if (accept("else")) {
                auto b = std::make_unique<Block>();
                b->pos = peek().pos;
                parseStatementList(b->list, "end");
                s->otherwise = std::move(b);
            }
        } else {
            // Without "on", everything up to end is the handler, and messageSlot keeps its -1.
            auto h = std::make_unique<Block>();
            h->pos = peek().pos;
            parseStatementList(h->list, "end");
            s->handler = std::move(h);
        }
        expect("end");
        return s;
    }
    // Lower-cased names of the exception variables whose arms are being parsed.
    QSet<QString> m_excVars;

    // The class name is required by the syntax but not looked up: what the raise carries is the
    // message alone.
    StmtP parseRaise()
    {
        auto s = std::make_unique<Raise>();
        s->pos = next().pos;
        // A bare raise leaves message null, which means raising again the exception being handled.
        if (peek().is(";") || peek().is("end") || peek().is("else") || peek().is("until"))
            return s;
        // raise Exception.Create(msg) / Exception.CreateFmt(fmt, [args])
        const QString cls = expectIdent();
        (void)cls;
        expect(".");
        const Token& m = peek();
        const QString method = expectIdent().toLower();
        expect("(");
        const int p = peek().pos;
        ExprP msg = coerce(parseExpr(), Type::String, p);
        if (method == QLatin1String("createfmt")) {
            expect(",");
            const int ap = peek().pos;
            ExprP args = coerce(parseExpr(), Type::ArrayOfConst, ap);
            const Symbol* fmt = lookup(QStringLiteral("format"));
            auto c = std::make_unique<CallNative>();
            c->pos = p;
            c->type = Type::String;
            c->fn = fmt->native;
            c->args.push_back(Argument{std::move(msg), false, Type::Variant});
            c->args.push_back(Argument{std::move(args), false, Type::Variant});
            msg = std::move(c);
        } else if (method != QLatin1String("create")) {
            fail(m.pos, QStringLiteral("Unknown identifier '%1'").arg(m.text));
        }
        expect(")");
        s->message = std::move(msg);
        return s;
    }

    // What the name was declared as decides the form: a variable must be followed by an
    // assignment, a routine by its call. A constant can start no statement.
    StmtP parseSimpleStatement()
    {
        const Token& t = peek();
        const int pos = t.pos;
        const Symbol* s = lookup(t.lower);
        if (!s)
            fail(pos, QStringLiteral("Unknown identifier '%1'").arg(t.text));
        // assigning a function's name sets its result
        if (s->k == Symbol::K::Func && peek(1).is(":=")) {
            // Looks through the open routines from the innermost outwards, so a nested routine can
            // set the result of the one around it. With F open at index 0 and a routine nested in
            // it at 1, an assignment to F in the inner one gives up = 2 - 1 - 0 = 1. Without a
            // match, or for a procedure, the assignment is refused.
            for (size_t i = m_fnStack.size(); i-- > 0;) {
                if (m_fnStack[i] == s->fn && s->fn->resultSlot >= 0) {
                    next();
                    next();
                    auto a = std::make_unique<Assign>();
                    a->pos = pos;
                    const int up = int(m_fnStack.size() - 1 - i);
                    a->target = localRef(s->fn->resultSlot, up, false, s->fn->signature.result, pos);
                    const int ep = peek().pos;
                    a->e = coerce(parseExpr(), s->fn->signature.result, ep);
                    return a;
                }
            }
            fail(pos, QStringLiteral("Variable expected"));
        }
        if (s->k == Symbol::K::Var) {
            ExprP target = parseVariable();
            // Assigning to one character needs a variable declared as String; a Variant is not
            // accepted on this side.
            if (accept("[")) {
                if (target->type != Type::String)
                    fail(pos, QStringLiteral("Type mismatch"));
                auto a = std::make_unique<AssignChar>();
                a->pos = pos;
                a->target = std::move(target);
                int ip = peek().pos;
                a->index = coerce(parseExpr(), Type::Integer, ip);
                expect("]");
                expect(":=");
                ip = peek().pos;
                a->e = coerce(parseExpr(), Type::Char, ip);
                return a;
            }
            if (!peek().is(":="))
                fail(peek().pos, QStringLiteral("':=' expected"));
            next();
            auto a = std::make_unique<Assign>();
            a->pos = pos;
            // Taken before the target is moved away, because the value still has to be coerced to
            // it.
            const Type tt = target->type;
            a->target = std::move(target);
            const int ep = peek().pos;
            a->e = coerce(parseExpr(), tt, ep);
            return a;
        }
        if (s->k == Symbol::K::Func || s->k == Symbol::K::Native) {
            // As a statement a procedure is allowed, and a function's value goes unused.
            auto st = std::make_unique<ExprStmt>();
            st->pos = pos;
            st->e = parseCallOf(*s, true);
            // Catches an assignment to a call such as F(1) := 2, which the earlier test misses
            // because ":=" does not directly follow the name.
            if (peek().is(":="))
                fail(pos, QStringLiteral("Variable expected"));
            return st;
        }
        fail(pos, QStringLiteral("Variable expected"));
    }

    // up is the number of enclosing routines to climb through the static links; 0 means the
    // running routine's own frame.
    ExprP localRef(int slot, int up, bool byRef, Type t, int pos)
    {
        auto v = std::make_unique<LocalVar>();
        v->slot = slot;
        v->up = up;
        v->byRef = byRef;
        v->type = t;
        v->pos = pos;
        return v;
    }

    // Turns declaration depth into a distance: a variable of depth 1 used at depth 3 is two links
    // up. Depth 0 needs no frame and becomes a GlobalVar.
    ExprP varRef(const Symbol& s, int pos)
    {
        if (s.depth == 0) {
            auto v = std::make_unique<GlobalVar>();
            v->slot = s.slot;
            v->type = s.type;
            v->pos = pos;
            return v;
        }
        return localRef(s.slot, depth() - s.depth, s.byRef, s.type, pos);
    }

    // Consumes the name and, for an exception variable, its ".Message". An index in brackets is
    // left to the caller, since reading and writing a character build different nodes.
    ExprP parseVariable()
    {
        const Token& t = peek();
        const Symbol* s = lookup(t.lower);
        if (t.kind != Tok::Ident)
            fail(t.pos, QStringLiteral("Identifier expected"));
        if (!s)
            fail(t.pos, QStringLiteral("Unknown identifier '%1'").arg(t.text));
        if (s->k != Symbol::K::Var)
            fail(t.pos, QStringLiteral("Variable expected"));
        next();
        ExprP v = varRef(*s, t.pos);
        // Adds no node of its own: the slot holds the message itself, so E.Message and E compile
        // to the same reference.
        if (m_excVars.contains(t.lower) && accept(".")) {
            const Token& m = peek();
            const QString member = expectIdent().toLower();
            if (member != QLatin1String("message"))
                fail(m.pos, QStringLiteral("Unknown identifier '%1'").arg(m.text));
        }
        return v;
    }

    // ---- calls --------------------------------------------------------

    ExprP parseCallOf(const Symbol& s, bool asStatement)
    {
        // The current token must be the routine's name, already resolved to s. Script and native
        // routines share the argument checks and differ only in the node built at the end.
        const Token& nameTok = next();
        const int pos = nameTok.pos;
        const Signature& sig = s.k == Symbol::K::Func ? s.fn->signature : s.native->signature;
        std::vector<Argument> args;
        std::vector<Type> argTypes;
        if (accept("(")) {
            if (!peek().is(")")) {
                do {
                    const size_t i = args.size();
                    const int ap = peek().pos;
                    if (i >= sig.parameters.size())
                        fail(ap, QStringLiteral("Invalid number of parameters"));
                    const Parameter& p = sig.parameters[i];
                    Argument a;
                    // Storage is needed here, so the argument must be a plain variable name; a
                    // literal or a call is refused.
                    if (p.byRef) {
                        if (peek().kind != Tok::Ident)
                            fail(ap, QStringLiteral("Variable expected"));
                        const Symbol* vs = lookup(peek().lower);
                        if (!vs || vs->k != Symbol::K::Var)
                            fail(ap, QStringLiteral("Variable expected"));
                        a.e = parseVariable();
                        const Type vt = a.e->type;
                        // The types must agree, apart from two cases: a Variant parameter takes a
                        // variable of another type, and Double and DateTime stand in for each
                        // other. An Integer variable does not fit a Double parameter, though the
                        // same argument by value would be converted.
                        const bool fits =
                            vt == p.type || p.type == Type::Variant
                            || (isNumeric(vt) && vt != Type::Integer && isNumeric(p.type) && p.type != Type::Integer);
                        if (!fits)
                            fail(ap, QStringLiteral("Type mismatch"));
                        a.byRef = true;
                        a.refType = vt;
                        argTypes.push_back(vt);
                    } else {
                        ExprP e = parseExpr();
                        // Noted before coerce, which may change the expression's type; the library
                        // functions below need the type as written.
                        argTypes.push_back(e->type);
                        a.e = coerce(std::move(e), p.type, ap);
                    }
                    args.push_back(std::move(a));
                } while (accept(","));
            }
            expect(")");
        }
        // Fills omitted arguments with their defaults as literals, so the node ends up with one
        // argument per parameter. With b: Integer = 2 as second parameter, F(1) is stored like
        // F(1, 2).
        for (size_t i = args.size(); i < sig.parameters.size(); ++i) {
            const Parameter& p = sig.parameters[i];
            if (!p.hasDefault)
                fail(peek().pos, QStringLiteral("Invalid number of parameters"));
            auto l = std::make_unique<Literal>();
            l->v = p.defaultValue;
            l->type = p.type;
            l->pos = pos;
            args.push_back(Argument{std::move(l), false, Type::Variant});
        }
        if (!asStatement && sig.result == Type::Void)
            fail(pos, QStringLiteral("'%1' is a procedure and gives no value").arg(nameTok.text));
        // One more than the tallest argument, or 1 without arguments, so that a call counts
        // towards MaxHeight in the expression around it.
        int h = 1;
        for (auto& a : args)
            h = std::max(h, a.e->height + 1);
        if (s.k == Symbol::K::Func) {
            auto c = std::make_unique<CallScript>();
            c->fn = s.fn;
            c->args = std::move(args);
            c->type = sig.result;
            c->pos = pos;
            c->height = h;
            return c;
        }
        auto c = std::make_unique<CallNative>();
        c->fn = s.native;
        c->args = std::move(args);
        c->type = sig.result;
        c->pos = pos;
        c->height = h;
        const auto& lib = builtinFunctions();
        // Compares the pointer with the library's own array, not the name, because a host function
        // may have taken over that name and then keeps its declared result type.
        const bool builtin = s.native >= lib.data() && s.native < lib.data() + lib.size();
        if (builtin && resultFollowsArguments(nameTok.lower)) {
            bool allInt = true;
            for (Type t : argTypes)
                allInt = allInt && t == Type::Integer;
            bool anyVariant = false;
            for (Type t : argTypes)
                anyVariant = anyVariant || t == Type::Variant;
            // Follows from the arguments written in the call: Max(1, 2) is Integer, Max(1, 2.5) is
            // Double, and a Variant among them makes the result Variant.
            c->type = anyVariant ? Type::Variant : allInt ? Type::Integer : Type::Double;
            // The static type was just changed, so this node converts the returned value to match
            // it. The type must be copied before c is moved.
            auto conv = std::make_unique<Convert>();
            conv->type = c->type;
            conv->pos = pos;
            conv->height = h + 1;
            conv->e = std::move(c);
            return conv;
        }
        return c;
    }

    // ---- expressions --------------------------------------------------

    ExprP coerce(ExprP e, Type to, int pos)
    {
        // Brings e to the wanted type or fails. It returns e itself, e retagged, or a conversion
        // around it, and so must be given ownership.
        const Type from = e->type;
        if (from == to)
            return e;
        // A Variant can take the value as it is, so no node is added and the expression keeps its
        // more exact type.
        if (to == Type::Variant && from != Type::Void && from != Type::ArrayOfConst && from != Type::Set)
            return e;
        // While [a, b] is being parsed its purpose is not yet known, so it starts as an open array
        // and becomes a set here, once a set is asked for.
        if (to == Type::Set && from == Type::ArrayOfConst) {
            if (auto* a = dynamic_cast<ArrayLiteral*>(e.get())) {
                a->asSet = true;
                a->type = Type::Set;
                return e;
            }
        }
        // Implicit conversions lose nothing obvious: Integer goes to Double, but x := 1.5 for an
        // Integer x is a mismatch. A String fits a Char only as a literal of one character, for
        // example a routine's typed constant C: string = 'x'. A Variant is let through and
        // converted at run time.
        bool ok = false;
        if (from == Type::Variant && to != Type::Void && to != Type::ArrayOfConst && to != Type::Set)
            ok = true;
        else if (from == Type::Integer && (to == Type::Double || to == Type::DateTime))
            ok = true;
        else if ((from == Type::Double && to == Type::DateTime) || (from == Type::DateTime && to == Type::Double))
            ok = true;
        else if (from == Type::Char && to == Type::String)
            ok = true;
        else if (from == Type::String && to == Type::Char && e->isLiteral()
                 && static_cast<Literal*>(e.get())->v.rawString().size() == 1)
            ok = true;
        if (!ok)
            fail(pos, QStringLiteral("Type mismatch"));
        auto c = std::make_unique<Convert>();
        c->type = to;
        c->pos = pos;
        c->height = e->height + 1;
        c->e = std::move(e);
        return fold(std::move(c));
    }

    // Computes an expression made only of constants at compile time.
    ExprP fold(ExprP e)
    {
        // Operators and conversions pass through here as they are built, bottom up, so an
        // expression is refused as it crosses the limit and before eval would recurse into it.
        if (e->height > MaxHeight)
            fail(e->pos, QStringLiteral("Expression too complex"));
        // Only direct operands are examined, which is enough because they were folded before. Node
        // kinds not listed, such as calls and indexing, are left alone.
        bool allLiteral = true;
        if (auto* b = dynamic_cast<Binary*>(e.get()))
            allLiteral = b->l->isLiteral() && b->r->isLiteral();
        else if (auto* u = dynamic_cast<Unary*>(e.get()))
            allLiteral = u->e->isLiteral();
        else if (auto* c = dynamic_cast<Convert*>(e.get()))
            allLiteral = c->e->isLiteral();
        else if (auto* s = dynamic_cast<ShortCircuit*>(e.get()))
            allLiteral = s->l->isLiteral() && s->r->isLiteral();
        else
            allLiteral = false;
        if (!allLiteral)
            return e;
        try {
            // A blank frame will do: the operands are literals, so no variable slot is read.
            Frame f;
            auto l = std::make_unique<Literal>();
            // The literal starts again at height 1, so a long sum of constants does not grow
            // towards MaxHeight.
            l->v = e->eval(f);
            l->type = e->type;
            l->pos = e->pos;
            return l;
        } catch (const Fault&) {
            return e; // fails at run time, where the error has a position
        } catch (const ScriptException&) {
            // The unfolded tree is still a valid expression, but where a constant is required
            // constValue will refuse it.
            return e;
        }
    }

    static bool isRelational(const Token& t)
    {
        return t.is("=") || t.is("<>") || t.is("<") || t.is(">") || t.is("<=") || t.is(">=");
    }

    // Comparison binds loosest and occurs at most once per level. "x > 0 and y > 0" is therefore
    // read as x > (0 and y), and the second ">" is left for the caller to reject; the script has
    // to write parentheses.
    ExprP parseExpr()
    {
        Nest guard(*this, peek().pos);
        ExprP l = parseSimple();
        const Token& t = peek();
        if (t.is("in")) {
            const int pos = next().pos;
            return parseIn(std::move(l), pos);
        }
        if (!isRelational(t))
            return l;
        const int pos = t.pos;
        // Copied before the right side is parsed. After isRelational just six signs are possible,
        // so the last branch below can only be ">=".
        const QString op = next().lower;
        ExprP r = parseSimple();
        Op o = op == QLatin1String("=")    ? Op::Eq
               : op == QLatin1String("<>") ? Op::Ne
               : op == QLatin1String("<")  ? Op::Lt
               : op == QLatin1String("<=") ? Op::Le
               : op == QLatin1String(">")  ? Op::Gt
                                           : Op::Ge;
        return binary(o, std::move(l), std::move(r), pos);
    }

    // The right side must be a bracketed list written in place; a set held in a variable is not
    // accepted.
    ExprP parseIn(ExprP l, int pos)
    {
        if (!peek().is("["))
            fail(peek().pos, QStringLiteral("'[' expected"));
        next();
        auto s = std::make_unique<InSet>();
        s->pos = pos;
        s->type = Type::Boolean;
        const Type et = l->type;
        if (et != Type::Integer && et != Type::Char && et != Type::Variant && et != Type::String)
            fail(pos, QStringLiteral("Type mismatch"));
        s->height = l->height + 1;
        s->e = std::move(l);
        if (!peek().is("]")) {
            do {
                SetElement el;
                int p = peek().pos;
                // Elements of a String test are coerced to Char, so 'a' fits and 'ab' does not.
                // parseSimple is used since a comparison has no place inside the list.
                el.lo = coerce(parseSimple(), et == Type::String ? Type::Char : et, p);
                if (accept("..")) {
                    p = peek().pos;
                    el.hi = coerce(parseSimple(), et == Type::String ? Type::Char : et, p);
                }
                s->items.push_back(std::move(el));
            } while (accept(","));
        }
        expect("]");
        return s;
    }

    // The loop makes operators of equal rank group to the left: 10 - 3 - 2 folds to 7 and then to
    // 5.
    ExprP parseSimple()
    {
        ExprP l = parseTerm();
        while (true) {
            const Token& t = peek();
            Op o;
            if (t.is("+"))
                o = Op::Add;
            else if (t.is("-"))
                o = Op::Sub;
            else if (t.is("or"))
                o = Op::Or;
            else if (t.is("xor"))
                o = Op::Xor;
            else
                return l;
            const int pos = next().pos;
            ExprP r = parseTerm();
            l = binary(o, std::move(l), std::move(r), pos);
        }
    }

    // In Pascal "and" ranks with "*", while "or" and "xor" rank with "+" in parseSimple.
    ExprP parseTerm()
    {
        ExprP l = parseFactor();
        while (true) {
            const Token& t = peek();
            Op o;
            if (t.is("*"))
                o = Op::Mul;
            else if (t.is("/"))
                o = Op::Div;
            else if (t.is("div"))
                o = Op::IntDiv;
            else if (t.is("mod"))
                o = Op::Mod;
            else if (t.is("and"))
                o = Op::And;
            else if (t.is("shl"))
                o = Op::Shl;
            else if (t.is("shr"))
                o = Op::Shr;
            else
                return l;
            const int pos = next().pos;
            ExprP r = parseFactor();
            l = binary(o, std::move(l), std::move(r), pos);
        }
    }

    ExprP literal(Value v, Type t, int pos)
    {
        auto l = std::make_unique<Literal>();
        l->v = std::move(v);
        l->type = t;
        l->pos = pos;
        return l;
    }

    ExprP parseFactor()
    {
        // Needed besides the guard in parseExpr, since "not not x" or "- - x" recurses through
        // this method alone.
        Nest guard(*this, peek().pos);
        const Token& t = peek();
        const int pos = t.pos;
        switch (t.kind) {
        case Tok::Integer: next(); return literal(Value(t.i), Type::Integer, pos);
        case Tok::Float: next(); return literal(Value(t.d), Type::Double, pos);
        case Tok::String:
            next();
            // A quoted text of exactly one character is a Char, an empty or longer one a String.
            // Where a String is wanted, coerce widens the Char.
            if (t.text.size() == 1)
                return literal(Value(t.text.at(0)), Type::Char, pos);
            return literal(Value(t.text), Type::String, pos);
        case Tok::Ident: return parseIdentFactor();
        case Tok::End: fail(pos, QStringLiteral("Unexpected end of file"));
        default: break;
        }
        if (accept("(")) {
            // Parentheses leave no trace in the tree; the grouping is in its shape.
            ExprP e = parseExpr();
            expect(")");
            return e;
        }
        if (accept("not")) {
            ExprP e = parseFactor();
            return unary(Op::Not, std::move(e), pos);
        }
        if (accept("-")) {
            ExprP e = parseFactor();
            return unary(Op::Neg, std::move(e), pos);
        }
        if (accept("+")) {
            ExprP e = parseFactor();
            return unary(Op::Plus, std::move(e), pos);
        }
        if (accept("[")) {
            auto a = std::make_unique<ArrayLiteral>();
            a->pos = pos;
            a->type = Type::ArrayOfConst;
            if (!peek().is("]")) {
                do {
                    // Items keep their own types, so one list may mix numbers and strings.
                    ExprP e = parseExpr();
                    a->height = std::max(a->height, e->height + 1);
                    a->items.push_back(std::move(e));
                } while (accept(","));
            }
            expect("]");
            return a;
        }
        fail(pos, QStringLiteral("Syntax error"));
    }

    ExprP parseIdentFactor()
    {
        const Token& t = peek();
        const int pos = t.pos;
        const Symbol* s = lookup(t.lower);
        if (!s) {
            // Tested only when the lookup finds nothing, so a declaration named True or False
            // would take precedence.
            if (t.lower == QLatin1String("true") || t.lower == QLatin1String("false")) {
                next();
                return literal(Value(t.lower == QLatin1String("true")), Type::Boolean, pos);
            }
            fail(pos, QStringLiteral("Unknown identifier '%1'").arg(t.text));
        }
        ExprP e;
        switch (s->k) {
        case Symbol::K::Const:
            next();
            // Each use gets its own literal with a copy of the value, which lets constants take
            // part in folding.
            e = literal(s->value, s->type, pos);
            break;
        case Symbol::K::Var: e = parseVariable(); break;
        case Symbol::K::Func:
        case Symbol::K::Native: e = parseCallOf(*s, false); break;
        case Symbol::K::TypeName: fail(pos, QStringLiteral("Syntax error"));
        }
        if (peek().is("[")) {
            const int ip = next().pos;
            if (e->type != Type::String && e->type != Type::Variant)
                fail(ip, QStringLiteral("Type mismatch"));
            auto c = std::make_unique<CharIndex>();
            c->pos = ip;
            c->type = Type::Char;
            const int p = peek().pos;
            c->i = coerce(parseExpr(), Type::Integer, p);
            expect("]");
            // Has to stand before the next line, which moves e away.
            c->height = std::max(e->height, c->i->height) + 1;
            c->s = coerce(std::move(e), Type::String, ip);
            return c;
        }
        return e;
    }

    // Picks the evaluation mode from the operand's type. "not" works on Boolean and, as an integer
    // operation, on Integer; a sign works on numbers, and a negated DateTime is a Double.
    ExprP unary(Op op, ExprP e, int pos)
    {
        auto u = std::make_unique<Unary>();
        u->op = op;
        u->pos = pos;
        u->height = e->height + 1;
        const Type t = e->type;
        if (t == Type::Variant) {
            u->mode = Mode::Var;
            u->type = Type::Variant;
        } else if (op == Op::Not && t == Type::Boolean) {
            u->mode = Mode::Bool;
            u->type = Type::Boolean;
        } else if (t == Type::Integer) {
            u->mode = Mode::Int;
            u->type = Type::Integer;
        } else if (op != Op::Not && (t == Type::Double || t == Type::DateTime)) {
            u->mode = Mode::Dbl;
            u->type = Type::Double;
        } else {
            fail(pos, QStringLiteral("Type mismatch"));
        }
        u->e = std::move(e);
        return fold(std::move(u));
    }

    // Checks the operand types and settles the mode and result type, so the node needs no type
    // decision later unless a Variant is involved.
    ExprP binary(Op op, ExprP l, ExprP r, int pos)
    {
        const Type a = l->type, b = r->type;
        const int h = std::max(l->height, r->height) + 1;
        const bool relational =
            op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge;
        if (a == Type::Void || b == Type::Void)
            fail(pos, QStringLiteral("Type mismatch"));
        // Only when both sides are known to be Boolean. With a Variant operand the meaning is open
        // until run time, so that case goes to the Var mode below.
        if ((op == Op::And || op == Op::Or) && a == Type::Boolean && b == Type::Boolean) {
            auto s = std::make_unique<ShortCircuit>();
            s->isAnd = op == Op::And;
            s->l = std::move(l);
            s->r = std::move(r);
            s->type = Type::Boolean;
            s->pos = pos;
            s->height = h;
            return fold(std::move(s));
        }
        auto n = std::make_unique<Binary>();
        n->op = op;
        n->pos = pos;
        n->height = h;
        Mode m = Mode::Var;
        Type result = Type::Variant;
        if (a == Type::Variant || b == Type::Variant) {
            if (a == Type::ArrayOfConst || b == Type::ArrayOfConst || a == Type::Set || b == Type::Set)
                fail(pos, QStringLiteral("Type mismatch"));
            m = Mode::Var;
            // A comparison is Boolean even when its operands are known only at run time, so it can
            // serve as a condition without a conversion.
            result = relational ? Type::Boolean : Type::Variant;
        } else if (isNumeric(a) && isNumeric(b)) {
            const bool ints = a == Type::Integer && b == Type::Integer;
            switch (op) {
            case Op::Add:
            case Op::Sub:
            case Op::Mul:
                m = ints ? Mode::Int : Mode::Dbl;
                result = ints ? Type::Integer : Type::Double;
                break;
            case Op::Div:
                // "/" gives a Double even for two integers: 4 / 2 is a Double and cannot be
                // assigned to an Integer variable.
                m = Mode::Dbl;
                result = Type::Double;
                break;
            case Op::IntDiv:
            case Op::Mod:
            case Op::And:
            case Op::Or:
            case Op::Xor:
            case Op::Shl:
            case Op::Shr:
                if (!ints)
                    fail(pos, QStringLiteral("Type mismatch"));
                m = Mode::Int;
                result = Type::Integer;
                break;
            default:
                // The comparisons end up here: the operand types choose the mode, the result is
                // Boolean.
                m = ints ? Mode::Int : Mode::Dbl;
                result = Type::Boolean;
                break;
            }
            // Both sides are made Double, so 1 + 2.5 has its 1 converted at compile time and the
            // Dbl mode meets one kind of operand.
            if (m == Mode::Dbl) {
                l = coerce(std::move(l), Type::Double, pos);
                r = coerce(std::move(r), Type::Double, pos);
            }
        } else if (isText(a) && isText(b)) {
            if (op == Op::Add)
                result = Type::String;
            else if (relational)
                result = Type::Boolean;
            else
                fail(pos, QStringLiteral("Type mismatch"));
            m = Mode::Str;
        } else if (a == Type::Boolean && b == Type::Boolean) {
            // "and" and "or" on two Booleans were handled above, which leaves "xor" and the
            // comparisons.
            if (op == Op::Xor || relational)
                result = Type::Boolean;
            else
                fail(pos, QStringLiteral("Type mismatch"));
            m = Mode::Bool;
        } else {
            fail(pos, QStringLiteral("Type mismatch"));
        }
        n->mode = m;
        n->type = result;
        n->l = std::move(l);
        n->r = std::move(r);
        return fold(std::move(n));
    }
};

// To be called once on a fresh parser, with the main block's Function already in the Unit. The
// order fixes both name hiding and slot numbers.
void Parser::parseProgram(const Environment& env)
{
    // builtins, then the host's functions (which may hide a builtin)
    m_scopes.emplace_back();
    for (const HostFunction& f : builtinFunctions()) {
        Symbol s;
        s.k = Symbol::K::Native;
        // Symbols and call nodes keep this address, so neither the library's list nor m_u.natives
        // may be resized from here on.
        s.native = &f;
        s.type = f.signature.result;
        m_scopes.back().insert(f.signature.name.toLower(), s);
    }
    for (const BuiltinConstant& c : builtinConstants()) {
        Symbol s;
        s.k = Symbol::K::Const;
        s.type = c.type;
        s.value = c.value;
        m_scopes.back().insert(QString::fromLatin1(c.name).toLower(), s);
    }
    for (const HostFunction& f : m_u.natives) {
        Symbol s;
        s.k = Symbol::K::Native;
        s.native = &f;
        s.type = f.signature.result;
        m_scopes.back().insert(f.signature.name.toLower(), s);
    }
    // The second scope takes host variables and script globals alike; parseProgram leaves it open
    // to the end.
    m_scopes.emplace_back();
    // These come before any script declaration, so a host variable's slot equals its index in the
    // Environment.
    for (const HostVariable& v : env.variables()) {
        const int slot = addVariable(v.name, 0, v.type, Value());
        m_u.hostVariableIndex.insert(v.name.toLower(), slot);
    }
    m_u.hostVariables = int(env.variables().size());

    if (accept("program")) {
        expectIdent();
        expect(";");
    }
    // Unit names are read and dropped; nothing is loaded for them.
    if (accept("uses")) {
        do
            expectIdent();
        while (accept(","));
        expect(";");
    }
    parseDeclarations();
    // The main block is optional: a text of declarations alone compiles and leaves hasMain false.
    if (peek().is("begin")) {
        m_u.functions[0]->body = parseBlock();
        m_u.functions[0]->defined = true;
        m_u.hasMain = true;
        if (!accept("."))
            accept(";");
        // Three endings pass: "end.", "end;" and a bare "end", the last two only if the text stops
        // there. The token before the current one shows whether a full stop was taken.
        if (!m_t[m_p - 1].is(".") && peek().kind != Tok::End)
            fail(peek().pos, QStringLiteral("'.' expected"));
        // text after the final "end." is ignored, as Pascal compilers do
    } else if (peek().kind != Tok::End) {
        fail(peek().pos, QStringLiteral("'BEGIN' expected"));
    }
    // Can be checked only now, since a body may follow its forward heading at a distance. There is
    // no better place to point at than the end of the source.
    for (const auto& fn : m_u.functions)
        if (fn->index > 0 && !fn->defined)
            fail(int(m_src.size()), QStringLiteral("Unsatisfied forward declaration: '%1'").arg(fn->name));
}

// Counts from 1, and a position outside the text is clamped, so -1 gives row 1, column 1. In
// "ab\ncd", position 4 passes the line break at 2 and then c, giving row 2, column 2.
void rowColumn(const QString& src, int pos, int& row, int& col)
{
    row = 1;
    col = 1;
    pos = std::clamp(pos, 0, int(src.size()));
    for (int i = 0; i < pos; ++i) {
        if (src.at(i) == u'\n') {
            ++row;
            col = 1;
        } else {
            ++col;
        }
    }
}

} // namespace

namespace detail {
// Opens the counting above, which is local to this file, to other parts of the script engine.
void sourceRowColumn(const QString& src, int pos, int& row, int& col)
{
    rowColumn(src, pos, row, col);
}
} // namespace detail

// Parses against a throwaway Unit, as a heading adds nothing to one. On failure it returns false
// and fills error if given; out may already hold a heading when only the text after it was wrong.
bool parseDeclaration(const QString& text, Signature& out, QString* error)
{
    try {
        Unit dummy;
        Parser p(text, tokenize(text), dummy);
        p.parseDeclarationOnly(out);
        return true;
    } catch (const LexError& e) {
        if (error)
            *error = e.text;
    } catch (const CompileFault& e) {
        if (error)
            *error = e.text;
    } catch (const ScriptException& e) {
        if (error)
            *error = e.message();
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return false;
}

// Parses and checks before storing anything, so a rejected declaration leaves the Environment as
// it was.
void Environment::addFunction(const QString& declaration, NativeFunction function)
{
    HostFunction f;
    QString err;
    if (!parseDeclaration(declaration, f.signature, &err))
        throw ScriptException(QStringLiteral("Invalid declaration \"%1\": %2").arg(declaration, err));
    // Compares with other host functions only. Sharing a name with a library function is allowed
    // and hides that function in scripts.
    for (const HostFunction& g : m_functions)
        if (g.signature.name.compare(f.signature.name, Qt::CaseInsensitive) == 0)
            throw ScriptException(QStringLiteral("Duplicate identifier '%1'").arg(f.signature.name));
    f.function = std::move(function);
    m_functions.push_back(std::move(f));
}

// Returns the variable's index, which compile keeps as its slot number; entries therefore have to
// stay in the order they were added.
int Environment::addVariable(const QString& name, Type type)
{
    bool ident = !name.isEmpty() && (name.at(0).isLetter() || name.at(0) == u'_');
    for (QChar c : name)
        ident = ident && (c.isLetterOrNumber() || c == u'_');
    if (!ident)
        throw ScriptException(QStringLiteral("Invalid variable name '%1'").arg(name));
    // These types describe the absence of a value or an argument list in brackets, not something a
    // host variable can hold.
    if (type == Type::Void || type == Type::ArrayOfConst || type == Type::Set)
        throw ScriptException(QStringLiteral("Invalid variable type for '%1'").arg(name));
    if (variableIndex(name) >= 0)
        throw ScriptException(QStringLiteral("Duplicate identifier '%1'").arg(name));
    m_variables.push_back(HostVariable{name, type});
    return int(m_variables.size()) - 1;
}

int Environment::variableIndex(const QString& name) const
{
    for (size_t i = 0; i < m_variables.size(); ++i)
        if (m_variables[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Program::Program() : m_unit(std::make_unique<Unit>())
{}
// Defined here because Unit is a complete type in this file, as its destruction requires.
Program::~Program() = default;

const QString& Program::source() const
{
    return m_unit->source;
}
bool Program::hasMainBlock() const
{
    return m_unit->hasMain;
}

// Ignores case and returns -1 for an unknown name. It does not return 0, because the main block is
// not entered under a name.
int Program::procedureIndex(const QString& name) const
{
    return m_unit->topLevel.value(name.toLower(), -1);
}

// The result carries either a program or one message, not both. Failures while parsing are caught
// and reported and do not reach the caller as exceptions.
CompileResult Program::compile(const Environment& env, const QString& source)
{
    CompileResult r;
    r.source = source;
    std::shared_ptr<Program> prog(new Program());
    Unit& u = *prog->m_unit;
    u.source = source;
    // The program gets its own copy of the host's functions, and needs it before parsing, since
    // symbols and call nodes will point into it.
    u.natives = env.functions();
    auto main = std::make_unique<Function>();
    main->name = QString();
    main->index = 0;
    main->depth = 0;
    // Must be first in the list: index 0 stands for the main block, and current() falls back to
    // it.
    u.functions.push_back(std::move(main));
    int pos = -1;
    QString text;
    // Every failure is a refusal: those that are not the parser's own
    // (a conversion, memory) are placed where the parser stood.
    std::optional<Parser> parser;
    try {
        parser.emplace(source, tokenize(source), u);
        parser->parseProgram(env);
        r.program = std::move(prog);
        return r;
    } catch (const LexError& e) {
        pos = e.pos;
        text = e.text;
    } catch (const CompileFault& e) {
        pos = e.pos;
        text = e.text;
    } catch (const ScriptException& e) {
        // The parser is still empty if splitting the text into tokens failed; the message then
        // goes to the start of the text.
        pos = parser ? parser->position() : 0;
        text = e.message();
    } catch (const std::bad_alloc&) {
        pos = parser ? parser->position() : 0;
        text = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        pos = parser ? parser->position() : 0;
        text = QString::fromUtf8(e.what());
    }
    CompileMessage m;
    m.text = text;
    rowColumn(source, pos, m.row, m.column);
    r.messages.push_back(m);
    return r;
}

// One line per message, made of row, text and the source line: 3: ';' expected : x := 1. The
// column is left out, and so is the source line if the row lies outside the text.
QString CompileResult::messageText() const
{
    const QStringList lines = source.split(u'\n');
    QString out;
    for (const CompileMessage& m : messages) {
        out += QString::number(m.row) + QStringLiteral(": ") + m.text;
        if (m.row >= 1 && m.row <= lines.size()) {
            QString line = lines.at(m.row - 1);
            // Splitting at the line feed leaves the carriage return of a Windows line ending
            // behind, which would otherwise stand in the middle of the output.
            if (line.endsWith(u'\r'))
                line.chop(1);
            out += QStringLiteral(" : ") + line;
        }
        out += QStringLiteral("\r\n");
    }
    return out;
}

} // namespace vesk::script
