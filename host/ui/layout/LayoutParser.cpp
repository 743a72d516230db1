// Parser of layout texts: assignments, then one element with attributes and children.
#include "Layout.h"

#include "Build.h"
#include "TextMetrics.h"

#include <algorithm>

#include <cctype>

namespace tarv::host::ui {
namespace {

// Turns a layout text into a LayoutText by recursive descent, working out values as it reads, so
// the result holds finished numbers and strings, not expressions. Characters pass through
// SkipSpace and Lex into a single looked-ahead token, which Peek, IsPunct, Next and Expect share.
// Parse first collects the assignments, then reads the root with Element, which calls itself for
// children and Expr for attribute values. Expressions look names up in the map that the
// assignments fill, so a variable must be assigned before it is used. The first error throws
// LayoutError with a line number and ends the parse.
constexpr int kMaxDepth = 64;
// Bounds the result of Arith in both directions. Literals are bounded separately in Lex, at
// 0xFFFFFFFF, so a literal standing alone may be larger than any calculated value.
constexpr int64_t kMaxNumber = 0x7FFFFFFF;

// Type decides which field counts: text for Ident and String, number for Number, punct for Punct.
// A fresh token is End, which is what Lex returns when nothing is left.
struct Token {
    enum class Type { Ident, Number, String, Punct, End };
    Type type = Type::End;
    std::string text;
    int64_t number = 0;
    char punct = 0;
    int line = 1;
};

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    LayoutText Parse() {
        LayoutText out;
        // Works on a copy, so a text may assign over a predefined variable without changing it for
        // later parses.
        out.variables = PredefinedVariables();
        vars_ = &out.variables;
        for (;;) {
            SkipSpace();
            // An identifier may begin an assignment or the root element, and only the token after
            // it tells which. That takes two tokens, one more than Peek holds, so the position is
            // saved for going back. No token may be waiting in next_ here; the Expect(';') that
            // ends each assignment sees to that.
            size_t save = pos_;
            int saveLine = line_;
            Token t = Next();
            if (t.type == Token::Type::Ident && IsPunct('=')) {
                Next();
                LayoutValue v = AssignedValue();
                Expect(';');
                // Stored only after the value is worked out, so "a = a + 1;" reads the old a. A
                // later assignment replaces an earlier one.
                out.variables[t.text] = std::move(v);
                continue;
            }
            pos_ = save;
            line_ = saveLine;
            // The token after the identifier is still held from IsPunct. It must be dropped, or
            // Element would start with it instead of the element's name.
            peeked_ = false;
            break;
        }
        out.root = Element(0);
        Token t = Next();
        // Element leaves a ';' after the root unread, and one is accepted here.
        if (t.type == Token::Type::Punct && t.punct == ';') t = Next();
        if (t.type != Token::Type::End) Error(t.line, "text after the dialog's element");
        return out;
    }

private:
    [[noreturn]] void Error(int line, const std::string& what) { throw LayoutError(line, what); }

    void SkipSpace() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
                // Stops before the newline so that the next round of the loop counts it.
                while (pos_ < s_.size() && s_[pos_] != '\n')
                    ++pos_;
            } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
                size_t end = s_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) Error(line_, "comment without an end");
                // Newlines inside the comment are counted, so that later errors still name the
                // right line.
                for (size_t i = pos_; i < end; ++i)
                    line_ += s_[i] == '\n';
                pos_ = end + 2;
            } else {
                break;
            }
        }
    }

    // Reads one token from pos_ and moves past it. The token's line is taken before its
    // characters, so a string that spans lines carries the line it starts on. At the end of the
    // text each call gives End again.
    Token Lex() {
        SkipSpace();
        Token t;
        t.line = line_;
        if (pos_ >= s_.size()) return t;
        char c = s_[pos_];
        // The cast matters: the ctype functions are undefined for negative char values, which
        // bytes above 0x7F can be.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            size_t start = pos_;
            while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                        s_[pos_] == '_' || s_[pos_] == '$'))
                ++pos_;
            t.type = Token::Type::Ident;
            t.text = std::string(s_.substr(start, pos_ - start));
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            t.type = Token::Type::Number;
            int base = 10;
            if (c == '0' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == 'x' || s_[pos_ + 1] == 'X')) {
                base = 16;
                pos_ += 2;
            }
            size_t start = pos_;
            while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) {
                char d = s_[pos_];
                if (base == 10 && !std::isdigit(static_cast<unsigned char>(d))) break;
                int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                                                                    : (std::tolower(d) - 'a' + 10);
                // Builds the value digit by digit: "0x1F" gives 1, then 1 * 16 + 15 = 31. Checking
                // the limit after each digit keeps the sum far from overflowing 64 bits, however
                // long the literal is.
                t.number = t.number * base + v;
                if (t.number > 0xFFFFFFFFll) Error(line_, "number too large");
                ++pos_;
            }
            if (pos_ == start) Error(line_, "number without digits");
        } else if (c == '\'' || c == '"') {
            // There are no escapes: the string ends at the next quote of the kind that opened it,
            // and the other kind may stand inside.
            size_t end = s_.find(c, pos_ + 1);
            if (end == std::string_view::npos) Error(line_, "string without an end");
            t.type = Token::Type::String;
            t.text = std::string(s_.substr(pos_ + 1, end - pos_ - 1));
            for (char ch : t.text)
                line_ += ch == '\n';
            pos_ = end + 1;
        } else if (std::string_view("(){},:;=+-*/").find(c) != std::string_view::npos) {
            t.type = Token::Type::Punct;
            t.punct = c;
            ++pos_;
        } else {
            Error(line_, std::string("unexpected character '") + c + "'");
        }
        return t;
    }

    // Once a token is held, pos_ and line_ are already past it. Code that reads s_ directly must
    // therefore first make sure that peeked_ is false.
    const Token& Peek() {
        if (!peeked_) {
            next_ = Lex();
            peeked_ = true;
        }
        return next_;
    }

    Token Next() {
        Peek();
        peeked_ = false;
        return next_;
    }

    bool IsPunct(char c) {
        const Token& t = Peek();
        return t.type == Token::Type::Punct && t.punct == c;
    }

    void Expect(char c) {
        Token t = Next();
        if (t.type != Token::Type::Punct || t.punct != c)
            Error(t.line, std::string("expected '") + c + "'" + Describe(t));
    }

    static std::string Describe(const Token& t) {
        switch (t.type) {
        case Token::Type::End:
            return " at the end of the text";
        case Token::Type::Ident:
            return " before \"" + t.text + "\"";
        case Token::Type::Number:
            return " before a number";
        case Token::Type::String:
            return " before a string";
        case Token::Type::Punct:
            return std::string(" before '") + t.punct + "'";
        }
        return {};
    }

    // The value of an assignment.  A quoted string runs to the first "';", so that the quotes
    // of a parameter written without escapes stay inside it.
    LayoutValue AssignedValue() {
        SkipSpace();
        // Reading the raw text works because Parse has just consumed the '=' and nothing is held.
        // For 'say 'hi' now'; the value is: say 'hi' now. A value that starts otherwise, with a
        // double quote for instance, goes through Expr.
        if (!peeked_ && pos_ < s_.size() && s_[pos_] == '\'') {
            size_t end = s_.find("';", pos_ + 1);
            if (end == std::string_view::npos) Error(line_, "string without an end");
            LayoutValue v;
            v.type = LayoutValue::Type::String;
            v.text = std::string(s_.substr(pos_ + 1, end - pos_ - 1));
            for (char ch : v.text)
                line_ += ch == '\n';
            // Only the quote is passed; the ';' stays for the Expect in Parse.
            pos_ = end + 1;
            return v;
        }
        return Expr(0);
    }

    // Expr takes whole Products as operands and Product takes Unary values, which gives '*' and
    // '/' precedence: 2 + 3 * 4 adds 2 and 12.
    LayoutValue Expr(int depth) { return Chain(depth, '+', '-', &Parser::Product); }
    LayoutValue Product(int depth) { return Chain(depth, '*', '/', &Parser::Unary); }

    // Operands joined by two operators of one precedence, from the left.
    LayoutValue Chain(int depth, char op1, char op2, LayoutValue (Parser::*operand)(int)) {
        LayoutValue a = (this->*operand)(depth);
        // A loop rather than recursion, so 10 - 3 - 2 is (10 - 3) - 2 = 5, and a long sum does not
        // use up the nesting depth.
        while (IsPunct(op1) || IsPunct(op2)) {
            Token op = Next();
            LayoutValue b = (this->*operand)(depth);
            a = Arith(op, a, b);
        }
        return a;
    }

    LayoutValue Unary(int depth) {
        // Each '-', parenthesis and function argument goes one level deeper, so this bounds the
        // recursion on the call stack.
        if (depth > kMaxDepth) Error(line_, "expression nested too deep");
        if (IsPunct('-')) {
            Token op = Next();
            LayoutValue v = Unary(depth + 1);
            if (v.type != LayoutValue::Type::Number)
                Error(op.line, "'-' before a value that is not a number");
            v.number = -v.number;
            return v;
        }
        Token t = Next();
        LayoutValue v;
        switch (t.type) {
        case Token::Type::Number:
            v.number = t.number;
            return v;
        case Token::Type::String:
            v.type = LayoutValue::Type::String;
            v.text = t.text;
            return v;
        case Token::Type::Ident:
            if (t.text == "true" || t.text == "false") {
                v.type = LayoutValue::Type::Bool;
                v.number = t.text == "true";
                return v;
            }
            // Tested before variables, as true and false are: a variable given such a name can be
            // assigned but never read back.
            if (t.text.rfind("align_", 0) == 0) {
                v.type = LayoutValue::Type::Keyword;
                v.text = t.text;
                return v;
            }
            // Only a following '(' makes a name a function, so a variable may be called "max" too.
            if (IsPunct('(')) return Call(t, depth);
            if (auto it = vars_->find(t.text); it != vars_->end()) return it->second;
            Error(t.line, "variable \"" + t.text + "\" has no value");
        case Token::Type::Punct:
            if (t.punct == '(') {
                v = Expr(depth + 1);
                Expect(')');
                return v;
            }
            [[fallthrough]];
        case Token::Type::End:
            break;
        }
        Error(t.line, "expected a value" + Describe(t));
    }

    // The functions of layout texts: max_char_width(), zstring_width(zstring: TEXT) and
    // max(A, B).
    LayoutValue Call(const Token& name, int depth) {
        Expect('(');
        LayoutValue v;
        if (name.text == "max_char_width") {
            v.number = kCharWidth;
        } else if (name.text == "zstring_width") {
            Token key = Next();
            if (key.type != Token::Type::Ident || key.text != "zstring")
                Error(key.line, "zstring_width takes zstring: TEXT");
            Expect(':');
            LayoutValue text = Expr(depth + 1);
            if (text.type != LayoutValue::Type::String)
                Error(key.line, "zstring_width needs a text");
            // The text goes through ResolveName first, and the width is that of the result.
            v.number = TextWidth(ResolveName(text.text));
        } else if (name.text == "max") {
            LayoutValue a = Expr(depth + 1);
            Expect(',');
            LayoutValue b = Expr(depth + 1);
            if (a.type != LayoutValue::Type::Number || b.type != LayoutValue::Type::Number)
                Error(name.line, "max needs numbers");
            v.number = std::max(a.number, b.number);
        } else {
            Error(name.line, "unknown function \"" + name.text + "\"");
        }
        Expect(')');
        return v;
    }

    LayoutValue Arith(const Token& op, const LayoutValue& a, const LayoutValue& b) {
        // Strings, keywords and booleans are all refused, so '+' does not join texts.
        if (a.type != LayoutValue::Type::Number || b.type != LayoutValue::Type::Number)
            Error(op.line, std::string("'") + op.punct + "' needs numbers");
        LayoutValue r;
        switch (op.punct) {
        case '+':
            r.number = a.number + b.number;
            break;
        case '-':
            r.number = a.number - b.number;
            break;
        case '*':
            r.number = a.number * b.number;
            break;
        default:
            if (b.number == 0) Error(op.line, "division by zero");
            // Integer division drops the fraction towards zero: 7 / 2 is 3 and -7 / 2 is -3.
            r.number = a.number / b.number;
        }
        if (r.number > kMaxNumber || r.number < -kMaxNumber) Error(op.line, "number too large");
        return r;
    }

    LayoutElement Element(int depth) {
        if (depth > kMaxDepth) Error(line_, "elements nested too deep");
        Token name = Next();
        if (name.type != Token::Type::Ident)
            Error(name.line, "expected an element" + Describe(name));
        LayoutElement e;
        e.name = name.text;
        e.line = name.line;
        Expect('(');
        // The parentheses are required but may be empty. Since the loop tests for ')' again after
        // a comma, a trailing comma is accepted.
        while (!IsPunct(')')) {
            Token attr = Next();
            if (attr.type != Token::Type::Ident)
                Error(attr.line, "expected an attribute" + Describe(attr));
            Expect(':');
            // Names stay unique within an element, so Find has at most one match.
            for (auto& a : e.attrs)
                if (a.name == attr.text)
                    Error(attr.line, "attribute \"" + attr.text + "\" given twice");
            // The depth starts again at 0: expressions and elements are each limited on their own.
            e.attrs.push_back({attr.text, Expr(0), attr.line});
            if (!IsPunct(',')) break;
            Next();
        }
        Expect(')');
        if (IsPunct('{')) {
            Next();
            while (!IsPunct('}')) {
                // Element would fail at the end of the text as well, but this message names the
                // element left open.
                if (Peek().type == Token::Type::End)
                    Error(Peek().line, "'{' of \"" + e.name + "\" without '}'");
                if (IsPunct(';')) {
                    Next();
                    continue;
                }
                e.children.push_back(Element(depth + 1));
            }
            Next();
        }
        // A child takes the ';' that follows it, while the root leaves its own to Parse.
        if (IsPunct(';') && depth > 0) Next();
        return e;
    }

    std::string_view s_;
    size_t pos_ = 0;
    int line_ = 1;
    Token next_;
    bool peeked_ = false;
    // Points into the result that Parse is building. Unary uses it unchecked, so it must be set
    // before any expression is read.
    std::map<std::string, LayoutValue>* vars_ = nullptr;
};

LayoutValue Number(int64_t n) {
    LayoutValue v;
    v.number = n;
    return v;
}

} // namespace

// Gives null when the attribute is absent. The pointer leads into attrs and lasts only until that
// vector changes or goes away.
const LayoutAttr* LayoutElement::Find(std::string_view attr) const {
    for (auto& a : attrs)
        if (a.name == attr) return &a;
    return nullptr;
}

LayoutError::LayoutError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

const std::map<std::string, LayoutValue>& PredefinedVariables() {
    static const std::map<std::string, LayoutValue> vars = {
        {"gGap", Number(8)},        {"gEditTextHeight", Number(22)}, {"gButtonHeight", Number(20)},
        {"gPanelWidth", Number(0)}, {"gPanelHeight", Number(0)},
    };
    return vars;
}

// The result holds copies of all names and strings, so the caller's text needs to last only for
// this call.
LayoutText ParseLayout(std::string_view text) {
    return Parser(text).Parse();
}

} // namespace tarv::host::ui
