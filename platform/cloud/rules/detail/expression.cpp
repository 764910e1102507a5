/*
 * Turns the text of a rule condition into a syntax tree and evaluates that tree against a request.
 * Parsing tokenizes the whole text, reads the tokens by recursive descent into nodes that are
 * const once built, and then checks the shape of each part, so that what can be refused without a
 * request is refused before there is one. Evaluation walks the tree and passes a failure upwards
 * as an Invalid value, which ends as false. A tree can also be written as JSON and that JSON
 * spelled as condition text again, which works only while the operator tables of parser and
 * speller agree.
 */
#include "platform/cloud/rules/detail/expression.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
#include <regex>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/media/crypto.h"

namespace platform::cloud {
namespace {

// ---- Values an expression evaluates to ----

struct DataRef {
    // Borrowed from the request, not owned: a DataRef must not outlive the evaluation that made
    // it.
    const RuleData* source = nullptr;  // nullptr: no data at all
    // Segments from the top of source downwards; empty means the top itself, which has no parent.
    std::vector<std::string> path;
    bool operator==(const DataRef&) const = default;
};
struct Invalid {  // a failed evaluation: makes the whole condition false
    bool operator==(const Invalid&) const = default;
};
// A regular expression literal (/.../), compiled once when its condition is parsed.
struct Pattern {
    std::string source;
    std::shared_ptr<const std::regex> compiled;
    // std::regex has no equality of its own, and comparing two Values needs one from each
    // alternative, so the source text stands for the compiled form.
    bool operator==(const Pattern& other) const { return source == other.source; }
};

// The longest text matches() reads: a name or an id is far shorter, and the matcher's depth grows with it.
constexpr size_t kMaxMatchedBytes = 4096;

using Value = std::variant<Invalid, std::monostate, bool, double, std::string, nlohmann::json, DataRef, Pattern>;

// Scalars are unwrapped so that a number or text read from data has the same alternative as a
// literal and can equal it; objects and arrays stay JSON. Integers become doubles, exact only up
// to 2 to the 53rd: 9007199254740993 is read as 9007199254740992.
Value fromJson(const nlohmann::json& json) {
    if (json.is_null()) return std::monostate{};
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_number()) return json.get<double>();
    if (json.is_string()) return json.get<std::string>();
    return json;
}

// There is no truthiness: 1, 'true' and null give nothing here, and the callers turn that into a
// failed evaluation.
std::optional<bool> asBool(const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b;
    return std::nullopt;
}

// ---- Syntax ----

enum class Op { Or, And, Eq, Ne, Lt, Le, Gt, Ge, Add, Sub, Not, Neg };

}  // namespace

// One node of the tree; kind decides which of the other fields mean anything. Parts are held as
// pointers to const, so a subtree cannot be changed through its parent once it is attached.
struct RuleSyntax {
    enum class Kind { Literal, List, Name, Variable, Member, Call, Unary, Binary } kind = Kind::Literal;
    // Starts out as Invalid, the variant's first alternative, so a literal node has to be given
    // its value; the literal null is std::monostate, not Invalid.
    Value literal;
    std::string name;                        // Name, Variable, Member and Call
    Op op = Op::Or;                          // Unary and Binary
    std::shared_ptr<const RuleSyntax> left;  // operand, object of a member or call
    std::shared_ptr<const RuleSyntax> right;
    std::vector<std::shared_ptr<const RuleSyntax>> args;  // arguments of a call, items of a list
    // Leaves keep 1; a node with parts gets its height from Parser::finished().
    int height = 1;                                       // levels from here to the deepest part below
};

namespace {

using Expr = RuleSyntax;
using ExprPtr = std::shared_ptr<const RuleSyntax>;

// The character of UTF-8 text starting at byte i, whole, for an error to quote; a byte that starts no
// character is named by its value.
std::string characterAt(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte give the length: 0xC3 masked with 0xE0 is 0xC0, so two bytes.
    // A continuation byte such as 0xA9 fits no case and gives 0, which is reported as "byte 0xA9".
    const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    bool whole = length > 0 && i + length <= text.size();
    // Each further byte must look like 10xxxxxx; a sequence cut short or broken falls back to
    // naming its first byte alone.
    for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (whole) return "'" + std::string(text.substr(i, length)) + "'";
    static const char* digits = "0123456789ABCDEF";
    return std::string("byte 0x") + digits[lead >> 4] + digits[lead & 0xF];
}

// For Text and Pattern, text holds the content without its delimiters and with escapes already
// handled; number is set for Number alone.
struct Token {
    enum class Kind { End, Number, Text, Pattern, Ident, Variable, Symbol } kind = Kind::End;
    std::string text;
    double number = 0;
};

// Reads one condition and is used once, since the position only moves forward. Parse functions
// answer nullptr on failure with error already filled in, and their callers pass that on
// untouched. The source is a view, so its text must live as long as the parser.
class Parser {
public:
    explicit Parser(std::string_view source) : source_(source) {}

    // Failure has two forms: nothing when tokens are bad or left over, and an optional holding a
    // null pointer when the grammar fails. A caller has to test both.
    std::optional<ExprPtr> parseAll(std::string& error) {
        if (!tokenize(error)) return std::nullopt;
        auto expr = parseBinary(0, error);
        // A complete expression may stop before the tokens do: "true false" parses as true, and
        // without this check the rest would be silently dropped.
        if (expr && peek().kind != Token::Kind::End) {
            error = "unexpected \"" + peek().text + "\"";
            return std::nullopt;
        }
        return expr;
    }

private:
    bool tokenize(std::string& error) {
        size_t i = 0;
        while (i < source_.size()) {
            const char c = source_[i];
            // The cast matters here and in the tests below: a byte of 0x80 or more may be a
            // negative char, for which the character functions are undefined.
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                // Neither sign nor exponent belongs to a number: "-5" becomes the symbol "-" and
                // 5, and "1e5" becomes 1 and the name e5, which the parser then refuses.
                size_t end = i;
                while (end < source_.size() && (std::isdigit(static_cast<unsigned char>(source_[end])) || source_[end] == '.')) ++end;
                Token token{Token::Kind::Number, std::string(source_.substr(i, end - i))};
                token.number = std::strtod(token.text.c_str(), nullptr);
                tokens_.push_back(token);
                i = end;
            } else if (c == '\'' || c == '"') {
                std::string text;
                size_t end = i + 1;
                while (end < source_.size() && source_[end] != c) {
                    // A backslash makes the next character plain, whatever it is: 'it\'s' gives
                    // it's, and \n gives the letter n. A backslash as the very last character is
                    // kept, and the literal then ends as unterminated.
                    if (source_[end] == '\\' && end + 1 < source_.size()) ++end;
                    text += source_[end++];
                }
                if (end >= source_.size()) {
                    error = "unterminated text literal";
                    return false;
                }
                tokens_.push_back({Token::Kind::Text, text});
                i = end + 1;
            } else if (c == '/') {
                // A regular expression: its escapes stay for the matcher, but for an escaped "/".
                std::string pattern;
                // The language has no division, so a slash outside a literal can only open a
                // pattern.
                size_t end = i + 1;
                while (end < source_.size() && source_[end] != '/') {
                    // The backslash and the character after it are taken as a pair, so an escaped
                    // slash does not end the pattern while the slash after an escaped backslash
                    // does. For example /a\/b\d/ gives the pattern a/b\d.
                    if (source_[end] == '\\' && end + 1 < source_.size()) {
                        if (source_[end + 1] != '/') pattern += '\\';
                        ++end;
                    }
                    pattern += source_[end++];
                }
                if (end >= source_.size()) {
                    error = "unterminated regular expression";
                    return false;
                }
                tokens_.push_back({Token::Kind::Pattern, pattern});
                i = end + 1;
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
                size_t end = i + 1;
                while (end < source_.size() && (std::isalnum(static_cast<unsigned char>(source_[end])) || source_[end] == '_')) ++end;
                // The "$" stays part of the name, so the scope's variables must be keyed with it.
                tokens_.push_back({c == '$' ? Token::Kind::Variable : Token::Kind::Ident, std::string(source_.substr(i, end - i))});
                i = end;
            } else {
                // The first match wins, so a longer symbol must stand before its own beginnings:
                // with "==" ahead of "===", the text "===" would split into "==" and a lone "=",
                // which is no symbol.
                static const char* symbols[] = {"===", "!==", "==", "!=", "<=", ">=", "&&", "||", "<", ">", "!",
                                                "+",   "-",   "(",  ")",  ".",  ",",  "[",  "]"};
                bool matched = false;
                for (const char* symbol : symbols) {
                    if (source_.substr(i).starts_with(symbol)) {
                        tokens_.push_back({Token::Kind::Symbol, symbol});
                        i += std::strlen(symbol);
                        matched = true;
                        break;
                    }
                }
                if (!matched) {
                    error = "unexpected character " + characterAt(source_, i);
                    return false;
                }
            }
        }
        // The closing End token is never consumed, so peek() always has a token to return; its
        // text is what an error quotes when a condition stops too early.
        tokens_.push_back({Token::Kind::End, "end of condition"});
        return true;
    }

    // One more level of nesting while it lives: a bracket, a parenthesis or a unary operator, whose parts
    // the parser reads by calling itself.
    class Level {
    public:
        // Counted by construction and destruction, so each return path, errors included, gives the
        // level back.
        explicit Level(int& depth) : depth_(depth) { ++depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        ~Level() { --depth_; }
        // The level asking has already been counted, so kMaxDepth nested levels pass and the next
        // one is refused.
        bool tooDeep(std::string& error) const {
            if (depth_ <= RuleSet::kMaxDepth) return false;
            error = tooDeepText();
            return true;
        }

    private:
        int& depth_;
    };

    static std::string tooDeepText() { return "the condition is nested more than " + std::to_string(RuleSet::kMaxDepth) + " levels deep"; }

    // expr with its height set from its parts, or nullptr (with error) when that passes the limit: evaluating it
    // walks it as deep.
    static ExprPtr finished(const std::shared_ptr<Expr>& expr, std::string& error) {
        // Level alone does not bound the tree: 1 + 2 + 3 + 4 is read by a loop at a single level
        // of nesting, yet grows to the left. Its leaves have height 1 and its sums 2, 3 and 4, and
        // a chain long enough is refused here.
        int below = 0;
        for (const ExprPtr& part : {expr->left, expr->right}) below = std::max(below, part ? part->height : 0);
        for (const ExprPtr& part : expr->args) below = std::max(below, part->height);
        expr->height = below + 1;
        if (expr->height <= RuleSet::kMaxDepth) return expr;
        error = tooDeepText();
        return nullptr;
    }

    const Token& peek() const { return tokens_[position_]; }
    // The kind is compared as well as the text, so a quoted '(' is not taken for a parenthesis.
    bool takeSymbol(std::string_view symbol) {
        if (peek().kind == Token::Kind::Symbol && peek().text == symbol) {
            ++position_;
            return true;
        }
        return false;
    }

    struct BinaryOp {
        const char* symbol;
        Op op;
        int level;
    };
    // Level 0 binds loosest. Both spellings of equality share one Op, so they mean the same and
    // cannot be told apart afterwards. The order of entries does not matter, since whole symbols
    // are compared, but the levels must match those in kSpellings.
    static constexpr BinaryOp kBinary[] = {
        {"||", Op::Or, 0}, {"&&", Op::And, 1}, {"===", Op::Eq, 2}, {"!==", Op::Ne, 2}, {"==", Op::Eq, 2},
        {"!=", Op::Ne, 2}, {"<=", Op::Le, 3},  {">=", Op::Ge, 3},  {"<", Op::Lt, 3},   {">", Op::Gt, 3},
        {"+", Op::Add, 4}, {"-", Op::Sub, 4},
    };
    // One above the tightest binary level: here the descent leaves binary operators for
    // parseUnary(). A new binary level has to move it.
    static constexpr int kUnaryLevel = 5;

    // Level 0 is where a whole condition, a parenthesis, an index, a list item or an argument
    // begins, so nesting is counted only there. The calls for levels 1 to 5 are steps within the
    // same nesting.
    ExprPtr parseBinary(int level, std::string& error) {
        if (level == 0) {
            const Level nested(depth_);
            if (nested.tooDeep(error)) return nullptr;
            return parseBinaryAt(0, error);
        }
        return parseBinaryAt(level, error);
    }

    // Reads operands from the next tighter level, then joins them with this level's operators. In
    // 1 + 2 < 4 && true, level 4 builds the sum, level 3 compares it with 4, and level 1 joins the
    // result with true.
    ExprPtr parseBinaryAt(int level, std::string& error) {
        if (level == kUnaryLevel) return parseUnary(error);
        ExprPtr left = parseBinary(level + 1, error);
        // Looping rather than recursing on the right groups operators from the left: 5 - 2 - 1 is
        // (5 - 2) - 1, which is 2. The loop also ends when finished() refuses the new node and
        // leaves left null.
        while (left) {
            const BinaryOp* found = nullptr;
            for (const auto& candidate : kBinary) {
                if (candidate.level == level && peek().kind == Token::Kind::Symbol && peek().text == candidate.symbol) {
                    found = &candidate;
                    break;
                }
            }
            if (!found) break;
            ++position_;
            ExprPtr right = parseBinary(level + 1, error);
            if (!right) return nullptr;
            auto expr = std::make_shared<Expr>();
            expr->kind = Expr::Kind::Binary;
            expr->op = found->op;
            expr->left = left;
            expr->right = right;
            left = finished(expr, error);
        }
        return left;
    }

    // An operator applies to another unary or a postfix expression, so !!a is accepted, !a.b
    // negates a.b, and !a == b compares the negated a with b. The recursion bypasses
    // parseBinary(), hence its own Level.
    ExprPtr parseUnary(std::string& error) {
        for (auto [symbol, op] : {std::pair{"!", Op::Not}, std::pair{"-", Op::Neg}}) {
            if (takeSymbol(symbol)) {
                const Level nested(depth_);
                if (nested.tooDeep(error)) return nullptr;
                ExprPtr operand = parseUnary(error);
                if (!operand) return nullptr;
                auto expr = std::make_shared<Expr>();
                expr->kind = Expr::Kind::Unary;
                expr->op = op;
                expr->left = operand;
                return finished(expr, error);
            }
        }
        return parsePostfix(error);
    }

    // Comma-separated expressions up to close (whose opening symbol is taken), into items.
    bool parseItems(std::string_view close, const std::string& what, std::vector<ExprPtr>& items, std::string& error) {
        // Only an immediate close gives an empty list; after a comma another item is required, so
        // "[1,]" fails on the "]".
        if (takeSymbol(close)) return true;
        do {
            ExprPtr item = parseBinary(0, error);
            if (!item) return false;
            items.push_back(item);
        } while (takeSymbol(","));
        if (takeSymbol(close)) return true;
        error = "missing \"" + std::string(close) + "\" after " + what;
        return false;
    }

    // Each turn wraps what was read so far as the object of the next step, so in a.b(c)[d] the
    // index is the outermost node and a the innermost.
    ExprPtr parsePostfix(std::string& error) {
        ExprPtr expr = parsePrimary(error);
        while (expr) {
            if (takeSymbol(".")) {
                if (peek().kind != Token::Kind::Ident) {
                    error = "a name must follow \".\"";
                    return nullptr;
                }
                auto member = std::make_shared<Expr>();
                member->kind = Expr::Kind::Member;
                member->name = tokens_[position_++].text;
                member->left = expr;
                // A parenthesis right after the name makes the member a method call; without one
                // the node stays a plain member.
                if (takeSymbol("(")) {
                    member->kind = Expr::Kind::Call;
                    if (!parseItems(")", "the arguments of " + member->name, member->args, error)) return nullptr;
                }
                expr = finished(member, error);
            } else if (takeSymbol("[")) {
                // a[b] reads member b of a: the same as a.child(b) for data.
                ExprPtr key = parseBinary(0, error);
                if (!key) return nullptr;
                if (!takeSymbol("]")) {
                    error = "missing \"]\"";
                    return nullptr;
                }
                auto call = std::make_shared<Expr>();
                call->kind = Expr::Kind::Call;
                // There is no index node for later steps to know: data['a'] is checked, evaluated
                // and spelled as data.child('a'), and auth['uid'] is refused because auth has no
                // such method.
                call->name = "child";
                call->left = expr;
                call->args.push_back(key);
                expr = finished(call, error);
            } else {
                break;
            }
        }
        return expr;
    }

    ExprPtr parsePrimary(std::string& error) {
        const Token token = peek();
        auto expr = std::make_shared<Expr>();
        switch (token.kind) {
        case Token::Kind::Number:
            ++position_;
            expr->literal = token.number;
            return expr;
        case Token::Kind::Text:
            ++position_;
            expr->literal = token.text;
            return expr;
        case Token::Kind::Pattern:
            ++position_;
            // std::regex reports a bad pattern by throwing; it is turned into the parser's usual
            // null and error so no exception leaves the parse for it.
            try {
                expr->literal = Pattern{token.text, std::make_shared<const std::regex>(token.text, std::regex::ECMAScript)};
            } catch (const std::regex_error&) {
                error = "the regular expression /" + token.text + "/ does not compile";
                return nullptr;
            }
            return expr;
        case Token::Kind::Variable:
            ++position_;
            expr->kind = Expr::Kind::Variable;
            expr->name = token.text;
            return expr;
        case Token::Kind::Ident:
            ++position_;
            // The words true, false and null become literals here, so the names that remain are
            // the request's own.
            if (token.text == "true" || token.text == "false") {
                expr->literal = token.text == "true";
                return expr;
            }
            if (token.text == "null") {
                expr->literal = std::monostate{};
                return expr;
            }
            // Evaluation relies on this list: it tests for the other names and takes what is left
            // to be newData. A name added here needs its own case there and in ShapeCheck.
            if (token.text != "auth" && token.text != "root" && token.text != "data" && token.text != "newData" &&
                token.text != "now") {
                error = "unknown name \"" + token.text + "\"";
                return nullptr;
            }
            expr->kind = Expr::Kind::Name;
            expr->name = token.text;
            return expr;
        case Token::Kind::Symbol:
            // A bracket where an operand is expected opens a list; one that follows an expression
            // is taken by parsePostfix() as an index.
            if (takeSymbol("[")) {
                expr->kind = Expr::Kind::List;
                return parseItems("]", "a list", expr->args, error) ? finished(expr, error) : nullptr;
            }
            if (takeSymbol("(")) {
                ExprPtr inner = parseBinary(0, error);
                if (inner && !takeSymbol(")")) {
                    error = "missing \")\"";
                    return nullptr;
                }
                // Parentheses leave no node behind: the grouping lives in the tree's form alone,
                // and the speller puts them back where precedence needs them. A null inner comes
                // through here too, its error already set.
                return inner;
            }
            break;
        case Token::Kind::End:
            break;
        }
        error = "unexpected \"" + token.text + "\"";
        return nullptr;
    }

    std::string_view source_;
    std::vector<Token> tokens_;
    size_t position_ = 0;
    int depth_ = 0;  // levels of nesting the parser is inside
};

// ---- What a condition may mean ----

// What a part of a condition is known to be before any request: a snapshot is read only through its methods,
// a value never through a member but auth's and a text's length. A part that cannot mean what the documented
// language means is refused when the rules load rather than read another way.
enum class Shape { Bool, Number, Text, Null, Snapshot, Auth, Token, List, Pattern, Any };

// Walks the tree once before there is a request and works out what each part can be. Any stands
// for what only the request can tell, such as a stored value; it is let through here and tested
// again during evaluation.
struct ShapeCheck {
    bool newDataKnown = true;
    std::string error;

    // The shape of expr, or nothing with error set.
    std::optional<Shape> of(const Expr& expr) {
        switch (expr.kind) {
        case Expr::Kind::Literal:
            if (std::holds_alternative<bool>(expr.literal)) return Shape::Bool;
            if (std::holds_alternative<double>(expr.literal)) return Shape::Number;
            if (std::holds_alternative<std::string>(expr.literal)) return Shape::Text;
            if (std::holds_alternative<Pattern>(expr.literal)) return Shape::Pattern;
            return Shape::Null;
        case Expr::Kind::List:
            for (const ExprPtr& item : expr.args) {
                // Items may be of different shapes here; evaluation accepts only texts and numbers
                // in a list.
                if (!value(*item, "an item of a list")) return std::nullopt;
            }
            return Shape::List;
        case Expr::Kind::Variable: return Shape::Text;
        case Expr::Kind::Name:
            if (expr.name == "auth") return Shape::Auth;
            if (expr.name == "now") return Shape::Number;
            if (expr.name == "newData" && !newDataKnown) return fail("newData is known to write rules alone, not to .read");
            return Shape::Snapshot;
        case Expr::Kind::Member: return member(expr);
        case Expr::Kind::Call: return call(expr);
        case Expr::Kind::Unary:
            // Only a snapshot is refused as an operand; whether the value suits the operator is
            // decided in evaluation, where an unsuitable one is Invalid.
            if (!value(*expr.left, "the operand of \"" + std::string(expr.op == Op::Not ? "!" : "-") + "\"")) return std::nullopt;
            return expr.op == Op::Not ? Shape::Bool : Shape::Number;
        case Expr::Kind::Binary: {
            const std::string what = "an operand of a comparison or an operator";
            if (!value(*expr.left, what) || !value(*expr.right, what)) return std::nullopt;
            // A sum is a number or a text depending on its operands, and either operand may be
            // known only with the request.
            if (expr.op == Op::Add) return Shape::Any;
            return expr.op == Op::Sub ? Shape::Number : Shape::Bool;
        }
        }
        return fail("an unknown part");
    }

    // The shape of expr where a value is needed: a snapshot there would only ever be unequal to anything.
    std::optional<Shape> value(const Expr& expr, const std::string& where) {
        // Refuses data == 'a' but lets data.val() == 'a' through. A failure from of() compares
        // unequal to Snapshot and is returned as it is, keeping its error.
        const auto shape = of(expr);
        if (shape == Shape::Snapshot) return fail("a snapshot as " + where + ": its value is read with .val()");
        return shape;
    }

    std::optional<Shape> member(const Expr& expr) {
        const auto object = of(*expr.left);
        if (!object) return std::nullopt;
        if (object == Shape::Auth) {
            if (expr.name == "uid" || expr.name == "provider") return Shape::Text;
            if (expr.name == "token") return Shape::Token;
            return fail("auth has no \"" + expr.name + "\"");
        }
        // Which claims a token carries depends on who signs in, so its members have any name and
        // no known shape; one that is absent reads as null.
        if (object == Shape::Token) return Shape::Any;
        if (expr.name == "length") {
            // An unknown value is allowed because it may turn out to be a text; if it does not,
            // the length is Invalid.
            if (object == Shape::Text || object == Shape::Any) return Shape::Number;
            return fail("only a text has a length");
        }
        if (object == Shape::Snapshot) return fail("a snapshot's child is read with .child('" + expr.name + "')");
        return fail("a value has no member \"" + expr.name + "\": a child is read from its snapshot with .child()");
    }

    std::optional<Shape> call(const Expr& expr) {
        const auto object = of(*expr.left);
        if (!object) return std::nullopt;
        std::vector<Shape> args;
        for (const ExprPtr& arg : expr.args) {
            const auto shape = value(*arg, "an argument of " + expr.name + "()");
            if (!shape) return std::nullopt;
            args.push_back(*shape);
        }
        const auto arity = [&](size_t least, size_t most) { return args.size() >= least && args.size() <= most; };
        // A key is a single argument that can name a path segment, by text or by number. Refusing
        // true, null, a list or a pattern here saves a rule that callOnData() would fail at each
        // request.
        const auto key = [&] { return args.size() == 1 && args[0] != Shape::Bool && args[0] != Shape::Null && args[0] != Shape::List && args[0] != Shape::Pattern; };
        const std::string& name = expr.name;
        if (object == Shape::Snapshot) {
            if (name == "child" && key()) return Shape::Snapshot;
            if (name == "hasChild" && key()) return Shape::Bool;
            if (name == "parent" && arity(0, 0)) return Shape::Snapshot;
            if ((name == "exists" || name == "isString" || name == "isNumber" || name == "isBoolean") && arity(0, 0)) return Shape::Bool;
            // Takes either no argument or exactly one list, two questions that callOnData()
            // answers differently.
            if (name == "hasChildren" && (args.empty() || args == std::vector<Shape>{Shape::List})) return Shape::Bool;
            if (name == "numChildren" && arity(0, 0)) return Shape::Number;
            if (name == "val" && arity(0, 0)) return Shape::Any;
            return fail("a snapshot has no method " + name + "() taking these arguments");
        }
        // Any counts as a text here, so data.val().contains('a') is accepted; a stored number then
        // makes the call Invalid.
        if (object == Shape::Text || object == Shape::Any) {
            if ((name == "contains" || name == "beginsWith" || name == "endsWith") && args.size() == 1 &&
                (args[0] == Shape::Text || args[0] == Shape::Any)) {
                return Shape::Bool;
            }
            // Only a pattern literal has this shape, so text from data or from the request is
            // never compiled as a regular expression.
            if (name == "matches" && args == std::vector<Shape>{Shape::Pattern}) return Shape::Bool;
            if (name == "sha256" && arity(0, 0)) return Shape::Text;
            return fail("a text has no method " + name + "() taking these arguments");
        }
        return fail("no method " + name + "() on a value that is not a text or a snapshot");
    }

    // Keeps the first reason given. Returning nullopt_t lets each caller hand the failure straight
    // back as an empty optional.
    std::nullopt_t fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return std::nullopt;
    }
};

// ---- Evaluation ----

Value evaluate(const Expr& expr, const RuleScope& scope);

bool isAuth(const Expr& expr) { return expr.kind == Expr::Kind::Name && std::string_view(expr.name) == "auth"; }
bool isNullLiteral(const Expr& expr) { return expr.kind == Expr::Kind::Literal && std::holds_alternative<std::monostate>(expr.literal); }

// Nothing is converted: 1 and '1' differ because their alternatives do. Two nulls are equal, and
// objects or lists compare by content. A snapshot or a failed value equals nothing, not even
// itself.
bool equalValues(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (std::holds_alternative<DataRef>(a) || std::holds_alternative<Invalid>(a)) return false;
    return a == b;
}

// Orders two numbers or two texts and gives nothing for other pairs. Texts compare character by
// character, so '10' comes before '9'.
std::optional<std::weak_ordering> orderValues(const Value& a, const Value& b) {
    if (const double* x = std::get_if<double>(&a)) {
        if (const double* y = std::get_if<double>(&b)) return *x < *y ? std::weak_ordering::less : *x > *y ? std::weak_ordering::greater : std::weak_ordering::equivalent;
    }
    if (const auto* x = std::get_if<std::string>(&a)) {
        if (const auto* y = std::get_if<std::string>(&b)) return *x <=> *y;
    }
    return std::nullopt;
}

std::string textOf(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const double* number = std::get_if<double>(&value)) {
        // Whole numbers lose their decimals, so 3 becomes "3" and names the child "3"; 2.5 becomes
        // "2.500000". The bound of 1e15 keeps the cast well inside int64_t, and numbers from there
        // on are written with six decimals.
        if (std::floor(*number) == *number && std::fabs(*number) < 1e15) return std::to_string(static_cast<int64_t>(*number));
        return std::to_string(*number);
    }
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    return "null";
}

Value evaluateBinary(const Expr& expr, const RuleScope& scope) {
    if (expr.op == Op::Or || expr.op == Op::And) {
        // The right side is evaluated only when the left does not decide, so auth != null &&
        // auth.uid == 'a' never reads a member of a missing auth.
        const auto left = asBool(evaluate(*expr.left, scope));
        // A failed left side fails the whole operator: true || x holds whatever x is, but x ||
        // true does not when x fails.
        if (!left) return Invalid{};
        if (expr.op == Op::Or && *left) return true;
        if (expr.op == Op::And && !*left) return false;
        const auto right = asBool(evaluate(*expr.right, scope));
        if (!right) return Invalid{};
        return *right;
    }
    // "auth != null" guards most conditions: answered from the request without building auth's object.
    if ((expr.op == Op::Eq || expr.op == Op::Ne) && isAuth(*expr.left) && isNullLiteral(*expr.right)) {
        // Signed out, "==" compares true with true and holds, while "!=" compares false with true
        // and does not; signed in, the two swap. Written the other way round, null != auth takes
        // the general path to the same answer.
        return (expr.op == Op::Eq) == !scope.request.uid;
    }
    // Not const, unlike right, because adding to a text moves it out of here.
    Value left = evaluate(*expr.left, scope);
    const Value right = evaluate(*expr.right, scope);
    // Tested before the operators so that a failed side cannot make "!=" true merely by being
    // unequal.
    if (std::holds_alternative<Invalid>(left) || std::holds_alternative<Invalid>(right)) return Invalid{};
    switch (expr.op) {
    case Op::Eq: return equalValues(left, right);
    case Op::Ne: return !equalValues(left, right);
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
        const auto order = orderValues(left, right);
        // A mixed pair is a failure rather than false, so negating 1 < 'a' does not make the
        // condition hold.
        if (!order) return Invalid{};
        if (expr.op == Op::Lt) return *order < 0;
        if (expr.op == Op::Le) return *order <= 0;
        if (expr.op == Op::Gt) return *order > 0;
        return *order >= 0;
    }
    case Op::Add:
        // Two numbers add up; otherwise one side must be a text and the other is converted.
        // Grouping from the left shows: 1 + 2 + 'a' is "3a", while 'a' + 1 + 2 is "a12".
        if (std::holds_alternative<double>(left) && std::holds_alternative<double>(right))
            return std::get<double>(left) + std::get<double>(right);
        if (auto* text = std::get_if<std::string>(&left)) {
            // Paths are built by adding texts: extend the left one in place rather than copying both.
            std::string joined = std::move(*text);
            // append() returns a reference, which would be copied into the result; the move hands
            // over the joined buffer instead.
            if (const auto* more = std::get_if<std::string>(&right)) return std::move(joined.append(*more));
            return std::move(joined.append(textOf(right)));
        }
        if (std::holds_alternative<std::string>(right)) return textOf(left) + std::get<std::string>(right);
        return Invalid{};
    case Op::Sub:
        if (std::holds_alternative<double>(left) && std::holds_alternative<double>(right))
            return std::get<double>(left) - std::get<double>(right);
        return Invalid{};
    default: return Invalid{};
    }
}

// Method and member names are compared as views: a length differing settles most comparisons at once.
Value callOnData(DataRef ref, std::string_view name, const std::vector<Value>& args) {
    // Gives a key as text, whether it was written as text or as a number, so child(3) and
    // child('3') lead to the same place. A missing or other argument gives nothing.
    auto argText = [&](size_t index) -> std::optional<std::string> {
        if (index >= args.size()) return std::nullopt;
        if (std::holds_alternative<std::string>(args[index]) || std::holds_alternative<double>(args[index]))
            return textOf(args[index]);
        return std::nullopt;
    };
    // Fetches the value only when called, which val() and the type tests do; the other methods ask
    // the source without reading it. With no source the value is null.
    auto json = [&] { return ref.source ? ref.source->value(ref.path) : nlohmann::json(); };
    if (name == "child" || name == "hasChild") {
        const auto key = argText(0);
        if (!key) return Invalid{};
        // ref is moved from here on, and json() reads ref, so it must not be called after this in
        // this branch.
        DataRef child = std::move(ref);
        RuleSet::appendPath(*key, child.path);
        if (name == "child") return child;
        return child.source != nullptr && child.source->exists(child.path);
    }
    if (name == "parent") {
        // The top has no parent: asking for it fails the condition rather than staying at the top.
        if (ref.path.empty()) return Invalid{};
        DataRef parent = std::move(ref);
        parent.path.pop_back();
        return parent;
    }
    if (name == "exists") return ref.source != nullptr && ref.source->exists(ref.path);
    if (name == "numChildren") return ref.source ? static_cast<double>(ref.source->numChildren(ref.path)) : 0.0;
    if (name == "hasChildren") {
        if (args.empty()) return ref.source != nullptr && ref.source->numChildren(ref.path) > 0;
        const auto* keys = args.size() == 1 ? std::get_if<nlohmann::json>(&args[0]) : nullptr;
        if (!keys || !keys->is_array()) return Invalid{};
        // Each listed child must exist, and the first one missing settles it as false. An empty
        // list is therefore true even where there are no children, while hasChildren() without
        // arguments needs at least one. An item that is not a text fails the condition when it is
        // reached.
        for (const auto& key : *keys) {
            if (!key.is_string()) return Invalid{};
            // Copied, not moved, since the next key starts from the same place.
            DataRef child = ref;
            RuleSet::appendPath(key.get_ref<const std::string&>(), child.path);
            if (child.source == nullptr || !child.source->exists(child.path)) return false;
        }
        return true;
    }
    if (name == "val") return fromJson(json());
    if (name == "isString") return json().is_string();
    if (name == "isNumber") return json().is_number();
    if (name == "isBoolean") return json().is_boolean();
    return Invalid{};
}

Value callOnText(const std::string& text, std::string_view name, const std::vector<Value>& args) {
    if (name == "sha256") return args.empty() ? Value(media::crypto::sha256Hex(text)) : Value(Invalid{});
    if (name == "matches") {
        const auto* pattern = args.size() == 1 ? std::get_if<Pattern>(&args[0]) : nullptr;
        // A text over the limit is Invalid, not a mismatch, so negating matches() does not let an
        // overlong text through.
        if (!pattern || text.size() > kMaxMatchedBytes) return Invalid{};
        // Searches anywhere in the text: /a/ finds a match in 'bar', and a rule about the whole
        // text needs ^ and $ in its pattern.
        return std::regex_search(text, *pattern->compiled);
    }
    if (args.size() != 1 || !std::holds_alternative<std::string>(args[0])) return Invalid{};
    const auto& arg = std::get<std::string>(args[0]);
    if (name == "contains") return text.find(arg) != std::string::npos;
    if (name == "beginsWith") return text.starts_with(arg);
    if (name == "endsWith") return text.ends_with(arg);
    return Invalid{};
}

// The email key is left out when the request has none, so auth.token.email reads as null rather
// than as an empty text.
nlohmann::json authToken(const RuleRequest& request) {
    nlohmann::json token = nlohmann::json::object();
    if (!request.email.empty()) token["email"] = request.email;
    return token;
}

// Member name of auth, as reading it from auth's object would give: a condition reads auth.uid far more often
// than it compares auth whole.
Value authMember(const RuleRequest& request, std::string_view name) {
    // Signed out, a member of auth fails instead of reading as null, so auth.uid != 'a' does not
    // hold for somebody who is not signed in. The name length fails as it does for other values
    // that are not texts.
    if (!request.uid || name == "length") return Invalid{};
    if (name == "uid") return *request.uid;
    if (name == "token") return authToken(request);
    return std::monostate{};
}

// Computes one node from its parts, recursing no deeper than the height limit the parser enforced.
// Failures are values, not exceptions: a node that cannot use what its parts gave answers Invalid,
// and its parent decides what follows from that.
Value evaluate(const Expr& expr, const RuleScope& scope) {
    switch (expr.kind) {
    case Expr::Kind::Literal: return expr.literal;
    case Expr::Kind::List: {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : expr.args) {
            const Value value = evaluate(*item, scope);
            if (const auto* text = std::get_if<std::string>(&value)) {
                list.push_back(*text);
            } else if (const double* number = std::get_if<double>(&value)) {
                list.push_back(*number);
            } else {
                // One item that is neither text nor number fails the whole list, rather than
                // leaving a gap that hasChildren() would not notice.
                return Invalid{};
            }
        }
        return list;
    }
    case Expr::Kind::Variable: {
        auto it = scope.variables.find(expr.name);
        // A variable the scope does not have fails the condition instead of reading as null, which
        // a comparison with null could accept.
        if (it == scope.variables.end()) return Invalid{};
        return it->second;
    }
    case Expr::Kind::Name:
        if (isAuth(expr)) {
            if (!scope.request.uid) return std::monostate{};
            return nlohmann::json{{"uid", *scope.request.uid}, {"token", authToken(scope.request)}};
        }
        if (std::string_view(expr.name) == "now") return static_cast<double>(scope.request.nowMs);
        // With no separate root in the request, its data serves as one. Root starts at the top
        // with an empty path, whereas data and newData start at the scope's location.
        if (std::string_view(expr.name) == "root") return DataRef{scope.request.root ? scope.request.root : scope.request.data, {}};
        if (std::string_view(expr.name) == "data") return DataRef{scope.request.data, scope.location};
        // Only newData can arrive here, as the parser admits no other name. When the request
        // carries none, it reads the same data as data does.
        return DataRef{scope.request.newData ? scope.request.newData : scope.request.data, scope.location};
    case Expr::Kind::Member: {
        if (isAuth(*expr.left)) return authMember(scope.request, expr.name);
        const Value object = evaluate(*expr.left, scope);
        // A length is text's alone: an object's child of that name, or any other value, fails the condition.
        if (std::string_view(expr.name) == "length") {
            // Counted in bytes of UTF-8, not in characters: 'é' has length 2.
            const auto* text = std::get_if<std::string>(&object);
            return text ? Value(static_cast<double>(text->size())) : Value(Invalid{});
        }
        if (const auto* json = std::get_if<nlohmann::json>(&object)) {
            // A key that is not there reads as null, which a condition can compare; a member of
            // something that is no JSON value fails instead.
            return json->contains(expr.name) ? fromJson((*json)[expr.name]) : Value(std::monostate{});
        }
        return Invalid{};
    }
    case Expr::Kind::Call: {
        // Object and arguments are evaluated before the method is looked at. A failed object is
        // neither a snapshot nor a text and so ends as Invalid below.
        Value object = evaluate(*expr.left, scope);
        std::vector<Value> args;
        args.reserve(expr.args.size());
        for (const auto& arg : expr.args) args.push_back(evaluate(*arg, scope));
        if (auto* ref = std::get_if<DataRef>(&object)) return callOnData(std::move(*ref), expr.name, args);
        if (const auto* text = std::get_if<std::string>(&object)) return callOnText(*text, expr.name, args);
        return Invalid{};
    }
    case Expr::Kind::Unary: {
        const Value operand = evaluate(*expr.left, scope);
        // Invalid stays Invalid under "!", so a failed evaluation cannot be negated into
        // permission.
        if (expr.op == Op::Not) {
            const auto b = asBool(operand);
            return b ? Value(!*b) : Value(Invalid{});
        }
        if (const double* number = std::get_if<double>(&operand)) return -*number;
        return Invalid{};
    }
    case Expr::Kind::Binary: return evaluateBinary(expr, scope);
    }
    return Invalid{};
}

// ---- Syntax as data ----

struct OpSpelling {
    Op op;
    const char* symbol;
    int level;  // of precedence, as the parser reads it
};
// The levels repeat those of kBinary and must change with them, or spelled text would parse into
// another tree. "-" appears twice and is told apart by level 5. Equality has one spelling here, so
// "===" is written back as "==".
constexpr OpSpelling kSpellings[] = {
    {Op::Or, "||", 0}, {Op::And, "&&", 1}, {Op::Eq, "==", 2}, {Op::Ne, "!=", 2}, {Op::Lt, "<", 3}, {Op::Le, "<=", 3},
    {Op::Gt, ">", 3},  {Op::Ge, ">=", 3},  {Op::Add, "+", 4}, {Op::Sub, "-", 4}, {Op::Not, "!", 5}, {Op::Neg, "-", 5},
};
// Above the unary level: literals, names, lists, members and calls stand without parentheses
// wherever they are placed.
constexpr int kPostfixLevel = 6;

// The result of the search is used without a test, so each Op must have an entry in kSpellings.
const OpSpelling& spellingOf(Op op) {
    return *std::find_if(std::begin(kSpellings), std::end(kSpellings), [op](const OpSpelling& each) { return each.op == op; });
}

nlohmann::json literalJson(const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b;
    if (const double* number = std::get_if<double>(&value)) return *number;
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return nullptr;
}

// Writes each node as an object whose first key names its kind, the key that levelOf() and
// spelled() later look for. For example !true becomes {"unary": "!", "operand": {"literal":
// true}}.
nlohmann::json syntaxJson(const Expr& expr) {
    const auto all = [](const std::vector<ExprPtr>& parts) {
        nlohmann::json list = nlohmann::json::array();
        for (const ExprPtr& part : parts) list.push_back(syntaxJson(*part));
        return list;
    };
    switch (expr.kind) {
    case Expr::Kind::Literal:
        // Kept apart from other literals, because a pattern written as plain text would be read
        // back as a quoted text.
        if (const auto* pattern = std::get_if<Pattern>(&expr.literal)) return {{"regex", pattern->source}};
        return {{"literal", literalJson(expr.literal)}};
    case Expr::Kind::List: return {{"list", all(expr.args)}};
    case Expr::Kind::Name: return {{"name", expr.name}};
    case Expr::Kind::Variable: return {{"variable", expr.name}};
    case Expr::Kind::Member: return {{"member", expr.name}, {"of", syntaxJson(*expr.left)}};
    case Expr::Kind::Call: return {{"call", expr.name}, {"of", syntaxJson(*expr.left)}, {"args", all(expr.args)}};
    case Expr::Kind::Unary: return {{"unary", spellingOf(expr.op).symbol}, {"operand", syntaxJson(*expr.left)}};
    case Expr::Kind::Binary:
        return {{"binary", spellingOf(expr.op).symbol}, {"left", syntaxJson(*expr.left)}, {"right", syntaxJson(*expr.right)}};
    }
    return nullptr;
}

// The level of precedence a node binds at: a part binding looser than its place needs parentheses.
int levelOf(const nlohmann::json& node) {
    const auto binding = [](const std::string& symbol, bool unary) {
        for (const OpSpelling& each : kSpellings) {
            // Level 5 holds the unary operators alone, so this picks the right "-": 4 as a binary
            // operator, 5 as a unary one.
            if (symbol == each.symbol && (each.level == 5) == unary) return each.level;
        }
        // An unknown symbol counts as the loosest, so it gets parentheses wherever the place asks
        // for more than level 0.
        return 0;
    };
    if (node.contains("binary")) return binding(node["binary"].get<std::string>(), false);
    if (node.contains("unary")) return binding(node["unary"].get<std::string>(), true);
    // The parser reads -5 as "-" applied to 5, so a negative literal given in JSON is spelled like
    // a unary operator and has to bind like one.
    if (node.contains("literal") && node["literal"].is_number() && node["literal"].get<double>() < 0) return 5;
    return kPostfixLevel;
}

std::string spelled(const nlohmann::json& node);

std::string spelledAt(const nlohmann::json& node, int least) {
    const std::string text = spelled(node);
    // In (true || false) && true the left part binds at 0 where 1 is needed and gets its
    // parentheses; in true || false && true the right part binds at 1, which is enough.
    return levelOf(node) < least ? "(" + text + ")" : text;
}

std::string spelledList(const nlohmann::json& parts) {
    std::string text;
    // Items need no parentheses of their own: the parser starts each at level 0 and stops at the
    // comma.
    for (const nlohmann::json& part : parts) text += (text.empty() ? "" : ", ") + spelled(part);
    return text;
}

std::string spelledLiteral(const nlohmann::json& value) {
    if (value.is_string()) {
        std::string text = "'";
        for (char c : value.get_ref<const std::string&>()) {
            // Escapes just the two characters the tokenizer would read otherwise inside single
            // quotes, so it's is written 'it\'s' and reads back the same.
            if (c == '\\' || c == '\'') text += '\\';
            text += c;
        }
        return text + "'";
    }
    if (value.is_number()) {
        // The shortest digits that read back as the same number, never with an exponent the tokenizer lacks.
        char digits[400];
        // The buffer fits each finite double in this form: the largest has 309 digits, and the
        // smallest, 5e-324, takes 326 characters, plus a sign.
        const auto end = std::to_chars(digits, digits + sizeof digits, value.get<double>(), std::chars_format::fixed).ptr;
        return std::string(digits, end);
    }
    // What remains of the parser's own literals is true, false and null, whose JSON form is also
    // the word the parser knows.
    return value.dump();
}

// Chooses by the key that names the node's kind; a node with none of the keys tested is taken for
// a binary one, so the JSON must have the form syntaxJson() writes.
std::string spelled(const nlohmann::json& node) {
    if (node.contains("literal")) return spelledLiteral(node["literal"]);
    if (node.contains("regex")) {
        std::string text = "/";
        // Puts back the backslash the tokenizer removed before a slash; without it the pattern
        // would end early when read again.
        for (char c : node["regex"].get_ref<const std::string&>()) text += c == '/' ? std::string("\\/") : std::string(1, c);
        return text + "/";
    }
    if (node.contains("list")) return "[" + spelledList(node["list"]) + "]";
    if (node.contains("name")) return node["name"].get<std::string>();
    if (node.contains("variable")) return node["variable"].get<std::string>();
    // The object must bind as tightly as a postfix: ('a' + 'b').length keeps its parentheses,
    // since without them only 'b' would be measured.
    if (node.contains("member")) return spelledAt(node["of"], kPostfixLevel) + "." + node["member"].get<std::string>();
    if (node.contains("call")) {
        return spelledAt(node["of"], kPostfixLevel) + "." + node["call"].get<std::string>() + "(" + spelledList(node["args"]) + ")";
    }
    // A comparison under "!" binds at 2 and is put in parentheses, while a unary operand binds at
    // 5 and is not, so !!true comes back as it was.
    if (node.contains("unary")) return node["unary"].get<std::string>() + spelledAt(node["operand"], 5);
    // For 5 - (2 - 1) the right part binds at 4 where 5 is asked, so the parentheses stay and the
    // result is 4; (5 - 2) - 1 loses them and is still 2.
    const int level = levelOf(node);
    // Binary operators group from the left: a right part at the same level keeps its parentheses.
    return spelledAt(node["left"], level) + " " + node["binary"].get<std::string>() + " " + spelledAt(node["right"], level + 1);
}

}  // namespace

std::optional<RuleExpression> RuleExpression::parse(std::string_view text, std::string& error, bool newDataKnown) {
    auto parsed = Parser(text).parseAll(error);
    // Covers both ways parseAll() reports failure, an empty optional and a null tree.
    if (!parsed || !*parsed) {
        if (error.empty()) error = "empty condition";
        return std::nullopt;
    }
    ShapeCheck check{newDataKnown, {}};
    // Checked as a value, so a bare snapshot such as data is refused as a whole condition, with
    // the hint to use .val().
    const auto shape = check.value(**parsed, "the condition");
    if (!shape) {
        error = check.error;
        return std::nullopt;
    }
    // Any is accepted because data.val() may be a stored true; holds() then demands a real
    // boolean.
    if (shape != Shape::Bool && shape != Shape::Any) {
        error = "the condition is not a true or false";
        return std::nullopt;
    }
    return RuleExpression(*parsed);
}

// Needs neither parser nor shape check: a single boolean leaf meets the height limit and the shape
// that parse() asks for.
RuleExpression RuleExpression::constant(bool value) {
    auto literal = std::make_shared<Expr>();
    literal->literal = value;
    return RuleExpression(literal);
}

std::optional<nlohmann::json> RuleExpression::syntax(std::string_view text, std::string& error) {
    // Goes through the full parse, so a condition refused for its shape yields no syntax either,
    // with the same error.
    const auto parsed = parse(text, error);
    if (!parsed) return std::nullopt;
    return syntaxJson(*parsed->root_);
}

// Gives back an equivalent condition, not the same letters: the syntax of auth!==null is spelled
// auth != null. The JSON is not checked here.
std::string RuleExpression::text(const nlohmann::json& syntax) { return spelled(syntax); }

// Only a boolean true holds; Invalid, null, a number or a text all count as false, so a condition
// that fails to evaluate refuses.
bool RuleExpression::holds(const RuleScope& scope) const { return asBool(evaluate(*root_, scope)).value_or(false); }

}  // namespace platform::cloud
