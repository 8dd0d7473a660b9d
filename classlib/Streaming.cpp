/*
 * Loads component trees from a textual form format and writes them back. A lexer feeds a
 * recursive-descent reader that creates or reuses components under one root, assigns properties
 * through the published type info, and resolves component references after the whole text is read.
 * References into roots that cannot be found yet go to a shared pending list, which is retried
 * after each successful load. A failed load frees the components it created before the exception
 * leaves. The lists of resources, global roots and pending references are shared by all loads and
 * have no lock.
 */
#include "classlib/Streaming.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "classlib/StringList.h"
#include "classlib/TypInfo.h"
#include "platform/Strings.h"

namespace rz {

namespace {

constexpr int kMaxDepth = 64;

// --- tokens

enum class Tok { End, Ident, Int, Float, String, Sym };

// Kind decides which value field is meaningful; the others keep their defaults. Line is where the
// token starts.
struct Token {
  Tok Kind = Tok::End;
  std::string Text;      // identifier (dots included) or symbol
  std::u16string Str;    // string value
  int64_t Int = 0;
  double Float = 0;
  int Line = 1;
};

class Lexer {
 public:
  Lexer(std::string_view T, const std::string& Res) : S(T), Res(Res) {}

  // Returns End however often it is called after the last token. A character that starts nothing
  // else becomes a one-character Sym, which the parser has to accept or reject.
  Token Next() {
    SkipSpace();
    Token t;
    t.Line = Line;
    if (P >= S.size()) return t;
    unsigned char c = static_cast<unsigned char>(S[P]);
    if (IsIdentStart(c)) {
      size_t b = P;
      while (P < S.size() && (IsIdentChar(static_cast<unsigned char>(S[P])) || S[P] == '.')) {
        // A dot joins the identifier only when a name can follow, so Font.Name is one token while
        // the dot in Items.1 is left for the next call.
        if (S[P] == '.' && (P + 1 >= S.size() || !IsIdentStart(static_cast<unsigned char>(S[P + 1])))) break;
        ++P;
      }
      t.Kind = Tok::Ident;
      t.Text.assign(S.substr(b, P - b));
      return t;
    }
    if (c == '\'' || c == '#') return LexString(t);
    if ((c >= '0' && c <= '9') || c == '$') return LexNumber(t, false);
    if (c == '-' && P + 1 < S.size() &&
        ((S[P + 1] >= '0' && S[P + 1] <= '9') || S[P + 1] == '$')) {
      ++P;
      return LexNumber(t, true);
    }
    ++P;
    t.Kind = Tok::Sym;
    t.Text.assign(1, static_cast<char>(c));
    return t;
  }

  [[noreturn]] void Fail(int L, const std::string& Prop, const std::string& Why) const {
    throw EReadError(Res, L, Prop, Why);
  }

 private:
  static bool IsIdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

  // Lines are counted only here, which works because no token may contain a line end. A UTF-8 byte
  // order mark is skipped at offset 0 only.
  void SkipSpace() {
    while (P < S.size()) {
      char c = S[P];
      if (c == '\n') { ++Line; ++P; }
      else if (c == ' ' || c == '\t' || c == '\r') ++P;
      else if (P == 0 && S.size() >= 3 && std::memcmp(S.data(), "\xEF\xBB\xBF", 3) == 0) P = 3;
      else break;
    }
  }

  // Quoted pieces and character codes that touch form one string: 'It''s'#13#10'ok' gives It's,
  // CR, LF, ok. White space ends the token, and the reader then needs a + to continue.
  Token LexString(Token& t) {
    t.Kind = Tok::String;
    while (P < S.size() && (S[P] == '\'' || S[P] == '#')) {
      if (S[P] == '\'') {
        ++P;
        std::string raw;
        for (;;) {
          if (P >= S.size() || S[P] == '\n' || S[P] == '\r') Fail(t.Line, "", "unterminated string");
          if (S[P] == '\'') {
            if (P + 1 < S.size() && S[P + 1] == '\'') { raw += '\''; P += 2; continue; }
            ++P;
            break;
          }
          // Bytes are gathered up to the closing quote before conversion, so a multi-byte UTF-8
          // sequence is not decoded in halves.
          raw += S[P++];
        }
        t.Str += Utf8ToUtf16(raw);
      } else {
        ++P;
        int64_t v = 0;
        bool hex = P < S.size() && S[P] == '$';
        if (hex) ++P;
        size_t b = P;
        while (P < S.size() && std::isxdigit(static_cast<unsigned char>(S[P])) && (hex || std::isdigit(static_cast<unsigned char>(S[P])))) {
          v = v * (hex ? 16 : 10) + (std::isdigit(static_cast<unsigned char>(S[P])) ? S[P] - '0' : (std::tolower(static_cast<unsigned char>(S[P])) - 'a' + 10));
          if (v > 0xFFFF) Fail(t.Line, "", "character code out of range");
          ++P;
        }
        if (P == b) Fail(t.Line, "", "character code expected after #");
        t.Str += static_cast<char16_t>(v);
      }
    }
    return t;
  }

  Token LexNumber(Token& t, bool Neg) {
    if (S[P] == '$') {
      ++P;
      size_t b = P;
      uint64_t v = 0;
      while (P < S.size() && std::isxdigit(static_cast<unsigned char>(S[P]))) {
        // A bit set in the top four means the next digit would push it out, so sixteen significant
        // hex digits still fit.
        if (v >> 60) Fail(t.Line, "", "number out of range");
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(S[P])));
        v = v * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
        ++P;
      }
      if (P == b) Fail(t.Line, "", "hexadecimal digits expected");
      // $FFFFFFFF-style patterns of 32-bit properties are mapped when assigned.
      int64_t sv = static_cast<int64_t>(v);
      t.Kind = Tok::Int;
      t.Int = Neg ? -sv : sv;
      return t;
    }
    size_t b = P;
    bool isFloat = false;
    while (P < S.size() && std::isdigit(static_cast<unsigned char>(S[P]))) ++P;
    // A dot is a decimal point only with a digit behind it; 1. yields the integer 1 and a dot
    // symbol.
    if (P < S.size() && S[P] == '.' && P + 1 < S.size() && std::isdigit(static_cast<unsigned char>(S[P + 1]))) {
      isFloat = true;
      ++P;
      while (P < S.size() && std::isdigit(static_cast<unsigned char>(S[P]))) ++P;
    }
    // The exponent is scanned with a separate index and P moves only once a digit is found, so 1e
    // stays the integer 1 followed by the identifier e.
    if (P < S.size() && (S[P] == 'e' || S[P] == 'E')) {
      size_t q = P + 1;
      if (q < S.size() && (S[q] == '+' || S[q] == '-')) ++q;
      if (q < S.size() && std::isdigit(static_cast<unsigned char>(S[q]))) {
        isFloat = true;
        P = q;
        while (P < S.size() && std::isdigit(static_cast<unsigned char>(S[P]))) ++P;
      }
    }
    std::string txt(S.substr(b, P - b));
    if (isFloat) {
      char* end = nullptr;
      double d = std::strtod(txt.c_str(), &end);
      if (!std::isfinite(d)) Fail(t.Line, "", "number out of range");
      t.Kind = Tok::Float;
      t.Float = Neg ? -d : d;
    } else {
      int64_t v = 0;
      auto r = std::from_chars(txt.data(), txt.data() + txt.size(), v);
      if (r.ec != std::errc()) Fail(t.Line, "", "number out of range");
      t.Kind = Tok::Int;
      t.Int = Neg ? -v : v;
    }
    return t;
  }

  std::string_view S;
  const std::string& Res;
  size_t P = 0;
  int Line = 1;
};

// --- values

struct Value {
  // K selects the field that holds the value. The form is matched with the property only later,
  // because the value is parsed before the property is looked up.
  enum Kind { Int, Float, Str, Ident, Set, List } K = Int;
  int64_t I = 0;
  double F = 0;
  std::u16string S;
  std::string Id;
  std::vector<std::string> Items;      // set members
  std::vector<std::u16string> Strs;    // list items
};

struct Fixup {
  TComponent* Instance;
  TObject* Target;
  const TPropInfo* Prop;
  std::string Name;
  std::string Path;
  int Line;
};

// A reference into a root that could not be found. It outlives the load that made it and holds raw
// pointers, so it must be removed before Instance or Target goes away.
struct Pending {
  TComponent* Instance;
  TObject* Target;
  const TPropInfo* Prop;
  std::u16string RootName, CompName;
};

std::vector<Pending>& PendingRefs() {
  static std::vector<Pending> v;
  return v;
}
// The pointers are not owned, and FindGlobalRoot dereferences them, so a root must be taken out
// before it is destroyed.
std::vector<TComponent*>& GlobalRoots() {
  static std::vector<TComponent*> v;
  return v;
}

class Reader {
 public:
  Reader(std::string_view Text, const std::string& Res, TComponent* Root)
      : Lex(Text, Res), Root(Root) {}

  void Run() {
    // An error in the first token is thrown before loading begins, when there is nothing to clean
    // up.
    Advance();
    try {
      Root->BeginLoading();
      Loaded.push_back(Root);
      ReadObject(nullptr, 0);
      if (Cur.Kind != Tok::End) Fail(Cur.Line, "", "text after the end of the root object");
      ResolveFixups();
      // EndReading runs for the whole set before the first Loaded call, and references were
      // resolved earlier still, so a Loaded method can look at other components with their
      // properties assigned.
      for (TComponent* c : Loaded) c->EndReading();
      // Loaded may free nothing of ours, but it may throw; the guard keeps cleanup exact.
      for (TComponent* c : Loaded) c->Loaded();
    } catch (...) {
      Cleanup();
      throw;
    }
    // Outside the try block because the load is complete and must not be undone. FindGlobalRoot
    // passes over roots that are still loading, so an earlier call could not use this one.
    ResolveGlobalReferences();
  }

 private:
  [[noreturn]] void Fail(int L, const std::string& Prop, const std::string& Why) { Lex.Fail(L, Prop, Why); }

  void Advance() { Cur = Lex.Next(); }
  bool IsSym(char c) const { return Cur.Kind == Tok::Sym && Cur.Text.size() == 1 && Cur.Text[0] == c; }
  bool IsWord(const char* w) const { return Cur.Kind == Tok::Ident && SameText(Cur.Text, w); }
  void ExpectSym(char c, const std::string& Prop) {
    if (!IsSym(c)) Fail(Cur.Line, Prop, std::string("'") + c + "' expected");
    Advance();
  }
  std::string ExpectIdent(const std::string& Prop, const char* What) {
    if (Cur.Kind != Tok::Ident) Fail(Cur.Line, Prop, std::string(What) + " expected");
    std::string s = Cur.Text;
    Advance();
    return s;
  }

  // Reads a header, then properties and nested objects in any order up to end. A null ParentInst
  // marks the root, which exists already and is only checked and named.
  void ReadObject(TComponent* ParentInst, int Depth) {
    if (Depth > kMaxDepth) Fail(Cur.Line, "", "objects nested too deeply");
    bool inherited = IsWord("inherited");
    if (!inherited && !IsWord("object")) Fail(Cur.Line, "", "'object' expected");
    int line = Cur.Line;
    Advance();
    std::string name = ExpectIdent("", "component name");
    std::string cls;
    if (IsSym(':')) {
      Advance();
      cls = ExpectIdent(name, "class name");
    } else {
      // Without a colon the single identifier is the class. The name stays empty, which MakeChild
      // refuses, so only the root may be written this way.
      cls = name;
      name.clear();
    }
    if (name.find('.') != std::string::npos || cls.find('.') != std::string::npos)
      Fail(line, name, "invalid component or class name");
    TComponent* inst = ParentInst ? MakeChild(ParentInst, name, cls, line, inherited) : SetupRoot(name, cls, line);
    std::string ctx = ParentInst ? name : std::string();
    while (!IsWord("end")) {
      if (Cur.Kind == Tok::End) Fail(Cur.Line, ctx, "'end' expected");
      if (IsWord("object") || IsWord("inherited") || IsWord("inline")) {
        if (IsWord("inline")) Fail(Cur.Line, ctx, "inline objects are not supported");
        ReadObject(inst, Depth + 1);
      } else {
        ReadProperty(inst, ctx);
      }
    }
    Advance();
  }

  // Accepts the root's own class or an ancestor, so a derived form can load a resource written for
  // its base. The name in the text is used only when the root has none.
  TComponent* SetupRoot(const std::string& Name, const std::string& Cls, int Line) {
    const TClassInfo* rc = Root->ClassType();
    if (!SameText(rc->Name, Cls)) {
      const TClassInfo* named = FindClass(Cls);
      if (!named || !rc->InheritsFrom(named))
        Fail(Line, "", "root class " + Cls + " does not match " + rc->Name);
    }
    if (!Name.empty() && Root->Name().empty()) {
      std::u16string n = Utf8ToUtf16(Name);
      if (!IsValidIdent(n)) Fail(Line, "", "invalid component name " + Name);
      // Several instances of one form may share an owner: number the later ones.
      std::u16string tryName = n;
      // With Form1 taken by another component of the owner, this tries Form1_1, then Form1_2,
      // until a name is free.
      for (int i = 1; Root->Owner() && Root->Owner()->FindComponent(tryName) && Root->Owner()->FindComponent(tryName) != Root; ++i)
        tryName = n + u"_" + Utf8ToUtf16(std::to_string(i));
      Wrap(Line, "Name", [&] { Root->SetName(tryName); });
    }
    return Root;
  }

  // Reuses a component the root already owns under this name, or creates one owned by the root.
  // The lookup ignores the parent, so names must be unique throughout the resource whatever the
  // nesting.
  TComponent* MakeChild(TComponent* ParentInst, const std::string& Name, const std::string& Cls, int Line,
                        bool Inherited) {
    if (Name.empty()) Fail(Line, "", "component name expected");
    std::u16string n = Utf8ToUtf16(Name);
    if (!IsValidIdent(n)) Fail(Line, Name, "invalid component name");
    const TClassInfo* ci = FindClass(Cls);
    if (!ci) Fail(Line, Name, "class " + Cls + " not found");
    TComponent* c = Root->FindComponent(n);
    if (c) {
      if (!c->ClassType()->InheritsFrom(ci)) Fail(Line, Name, "existing component is not a " + Cls);
      if (c->ComponentState() & csReading)  // read earlier in this resource
        Fail(Line, Name, "a component named " + Name + " already exists");
      c->BeginLoading();
    } else {
      if (Inherited) Fail(Line, Name, "inherited component " + Name + " not found");
      if (!ci->Create || !ci->InheritsFrom(&TComponent::StaticClass()))
        Fail(Line, Name, "class " + Cls + " cannot be created from a resource");
      Wrap(Line, Name, [&] { c = ci->Create(Root); });
      // Recorded before SetName, so Cleanup frees the component even when its name is refused.
      Created.push_back(c);
      c->BeginLoading();
      Wrap(Line, Name, [&] { c->SetName(n); });
    }
    Loaded.push_back(c);
    // A component directly under the root whose HasParent answers false stays merely owned; the
    // others are attached to the enclosing object.
    if (ParentInst != Root || c->HasParent())
      Wrap(Line, Name, [&] { c->SetParentComponent(ParentInst); });
    // A published field of the same name receives the pointer, after a class check that keeps a
    // wrong type out of it. The Fields list lets Cleanup null it again.
    if (const TFieldInfo* f = Root->ClassType()->FindField(Name)) {
      if (!c->ClassType()->InheritsFrom(f->FieldClass()))
        Fail(Line, Name, "field " + Name + " is not of class " + Cls);
      f->Set(Root, c);
      Fields.push_back(f);
    }
    return c;
  }

  template <class F>
  void Wrap(int Line, const std::string& Prop, F&& Fn) {
    // Setters do not know the text position, so their exceptions become read errors with line and
    // property. An EReadError passes unchanged and keeps its own position.
    try {
      Fn();
    } catch (const EReadError&) {
      throw;
    } catch (const std::exception& e) {
      Fail(Line, Prop, e.what());
    }
  }

  // Parses by syntax alone, without knowing the property. The depth limit bounds the recursion of
  // nested parentheses, which end in an error anyway because lists hold only strings.
  Value ReadValue(const std::string& Prop, int Depth = 0) {
    Value v;
    if (Depth > 4) Fail(Cur.Line, Prop, "value nested too deeply");
    switch (Cur.Kind) {
      case Tok::Int: v.K = Value::Int; v.I = Cur.Int; Advance(); return v;
      case Tok::Float: v.K = Value::Float; v.F = Cur.Float; Advance(); return v;
      case Tok::String: {
        v.K = Value::Str;
        v.S = Cur.Str;
        Advance();
        while (IsSym('+')) {
          Advance();
          if (Cur.Kind != Tok::String) Fail(Cur.Line, Prop, "string expected after +");
          v.S += Cur.Str;
          Advance();
        }
        return v;
      }
      case Tok::Ident: v.K = Value::Ident; v.Id = Cur.Text; Advance(); return v;
      case Tok::Sym:
        if (IsSym('[')) {
          v.K = Value::Set;
          Advance();
          while (!IsSym(']')) {
            v.Items.push_back(ExpectIdent(Prop, "set member"));
            // A comma directly before the closing bracket is accepted, as is the empty set.
            if (IsSym(',')) Advance();
            else if (!IsSym(']')) Fail(Cur.Line, Prop, "',' or ']' expected");
          }
          Advance();
          return v;
        }
        if (IsSym('(')) {
          v.K = Value::List;
          Advance();
          while (!IsSym(')')) {
            if (Cur.Kind == Tok::End) Fail(Cur.Line, Prop, "')' expected");
            Value item = ReadValue(Prop, Depth + 1);
            if (item.K != Value::Str) Fail(Cur.Line, Prop, "only strings are allowed in a list");
            v.Strs.push_back(std::move(item.S));
          }
          Advance();
          return v;
        }
        if (IsSym('<')) Fail(Cur.Line, Prop, "collections are not supported");
        if (IsSym('{')) Fail(Cur.Line, Prop, "binary values are not supported");
        Fail(Cur.Line, Prop, "value expected");
      case Tok::End: break;
    }
    Fail(Cur.Line, Prop, "value expected");
  }

  void ReadProperty(TComponent* Inst, const std::string& Ctx) {
    int line = Cur.Line;
    std::string path = ExpectIdent(Ctx, "property name");
    std::string full = Ctx.empty() ? path : Ctx + "." + path;
    ExpectSym('=', full);
    Value v = ReadValue(full);

    // Walk the dotted path through sub-objects.
    TObject* target = Inst;
    size_t start = 0;
    // For Font.Name the first round finds the object property Font and moves target to it; the
    // second starts at offset 5, sees no further dot and assigns Name.
    for (;;) {
      size_t dot = path.find('.', start);
      std::string seg = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      const TPropInfo* p = target->ClassType()->FindProp(seg);
      if (!p) Fail(line, full, "property " + seg + " does not exist in " + target->ClassName());
      if (dot == std::string::npos) {
        Assign(Inst, target, p, v, full, line);
        return;
      }
      start = dot + 1;
      if (p->Kind == TPropKind::Strings) {
        if (!SameText(std::string_view(path).substr(start), "Strings")) Fail(line, full, "Strings expected");
        if (v.K != Value::List) Fail(line, full, "string list expected");
        TStringList* sl = p->GetStrings(target);
        if (!sl) Fail(line, full, "property " + seg + " has no list");
        Wrap(line, full, [&] {
          // Clearing first makes the text replace the list, including lines that were there before
          // the load.
          sl->Clear();
          for (auto& s : v.Strs) sl->Add(s);
        });
        return;
      }
      if (p->Kind != TPropKind::Object) Fail(line, full, "property " + seg + " has no sub-properties");
      TObject* sub = p->GetObj(target);
      if (!sub) Fail(line, full, "property " + seg + " is not assigned");
      target = sub;
    }
  }

  static bool FindName(const std::vector<std::string>& Names, std::string_view Id, int64_t& Index) {
    for (size_t i = 0; i < Names.size(); ++i)
      if (SameText(Names[i], Id)) { Index = static_cast<int64_t>(i); return true; }
    return false;
  }

  void SetOrdChecked(TObject* Target, const TPropInfo* P, int64_t X, const std::string& Full, int Line) {
    if (X < P->MinValue || X > P->MaxValue) Fail(Line, Full, "value " + std::to_string(X) + " out of range");
    Wrap(Line, Full, [&] { P->SetOrd(Target, X); });
  }

  // Checks the form of the value against the property's kind and calls the matching setter.
  // Component names are only queued, since their target may appear later in the text.
  void Assign(TComponent* Inst, TObject* Target, const TPropInfo* P, const Value& V, const std::string& Full, int Line) {
    auto mismatch = [&](const char* what) { Fail(Line, Full, std::string(what) + " expected"); };
    switch (P->Kind) {
      // Identifiers and strings need the property's IdentToInt. The adjustments below handle
      // 32-bit patterns: $FFFFFFFF is 4294967295 and becomes -1 for a signed property, while -1
      // becomes 4294967295 for one ranging from 0 to $FFFFFFFF.
      case TPropKind::Integer: {
        int64_t x = 0;
        if (V.K == Value::Int) x = V.I;
        else if (V.K == Value::Ident && P->IdentToInt && P->IdentToInt(V.Id, x)) {}
        else if (V.K == Value::Str && P->IdentToInt && P->IdentToInt(Utf16ToUtf8(V.S), x)) {}
        else if (V.K == Value::Str && P->IdentToInt) Fail(Line, Full, "invalid value '" + Utf16ToUtf8(V.S) + "'");
        else if (V.K == Value::Ident) Fail(Line, Full, "unknown identifier " + V.Id);
        else mismatch("integer");
        // 32-bit patterns written as hex read back as the signed value.
        if (x > P->MaxValue && x <= 0xFFFFFFFFLL && P->MaxValue == INT32_MAX)
          x = static_cast<int32_t>(static_cast<uint32_t>(x));
        // ...and unsigned 32-bit values (alpha colours) written as negative numbers.
        if (x < 0 && x >= INT32_MIN && P->MinValue == 0 && P->MaxValue == 0xFFFFFFFFLL) x += 0x100000000LL;
        SetOrdChecked(Target, P, x, Full, Line);
        return;
      }
      case TPropKind::Boolean: {
        if (V.K != Value::Ident) mismatch("True or False");
        int64_t x = 0;
        if (SameText(V.Id, "True")) x = 1;
        else if (SameText(V.Id, "False")) x = 0;
        else mismatch("True or False");
        SetOrdChecked(Target, P, x, Full, Line);
        return;
      }
      case TPropKind::Enum: {
        int64_t x = 0;
        if (V.K != Value::Ident) mismatch("identifier");
        if (!FindName(P->Names, V.Id, x)) Fail(Line, Full, "invalid value " + V.Id);
        SetOrdChecked(Target, P, x, Full, Line);
        return;
      }
      case TPropKind::Set: {
        if (V.K != Value::Set) mismatch("set");
        // Each name sets the bit of its position, so members 0 and 2 give 1 + 4 = 5. Positions
        // from 63 up are refused, which keeps the sign bit clear.
        int64_t bits = 0;
        for (auto& m : V.Items) {
          int64_t x = 0;
          if (!FindName(P->Names, m, x) || x >= 63) Fail(Line, Full, "invalid set member " + m);
          bits |= int64_t{1} << x;
        }
        SetOrdChecked(Target, P, bits, Full, Line);
        return;
      }
      case TPropKind::Float: {
        double d = 0;
        if (V.K == Value::Float) d = V.F;
        else if (V.K == Value::Int) d = static_cast<double>(V.I);
        else mismatch("number");
        Wrap(Line, Full, [&] { P->SetFloat(Target, d); });
        return;
      }
      case TPropKind::String:
        if (V.K != Value::Str) mismatch("string");
        Wrap(Line, Full, [&] { P->SetStr(Target, V.S); });
        return;
      case TPropKind::Component:
        if (V.K != Value::Ident) mismatch("component name");
        if (SameText(V.Id, "nil")) {
          Wrap(Line, Full, [&] { P->SetComp(Target, nullptr); });
          return;
        }
        Fixups.push_back({Inst, Target, P, V.Id, Full, Line});
        return;
      case TPropKind::Event: {
        if (V.K != Value::Ident) mismatch("method name");
        if (SameText(V.Id, "nil")) {
          P->BindEvent(Target, Root, nullptr);
          return;
        }
        // Handlers are looked up in the root's class whichever component has the event, and the
        // signatures must be equal before the method is bound.
        const TMethodInfo* m = Root->ClassType()->FindMethod(V.Id);
        if (!m) Fail(Line, Full, "method " + V.Id + " not found in " + Root->ClassName());
        if (*m->Sig != *P->EventSig) Fail(Line, Full, "method " + V.Id + " does not match the event");
        Wrap(Line, Full, [&] { P->BindEvent(Target, Root, m); });
        return;
      }
      case TPropKind::Object:
        Fail(Line, Full, "a value cannot be assigned to an object property");
      case TPropKind::Strings:
        Fail(Line, Full, "use " + P->Name + ".Strings");
    }
  }

  // A plain name is sought as the root itself, then among its components, then among the global
  // roots. Data1.Table1 is split at the first dot into root and component.
  void ResolveFixups() {
    for (auto& f : Fixups) {
      std::u16string id = Utf8ToUtf16(f.Name);
      size_t dot = id.find(u'.');
      TComponent* found = nullptr;
      if (dot == std::u16string::npos) {
        found = SameText(id, Root->Name()) ? Root : Root->FindComponent(id);
        if (!found) found = FindGlobalRoot(id);
        if (!found) Fail(f.Line, f.Path, "unresolved reference to " + f.Name);
      } else {
        std::u16string rootName = id.substr(0, dot), comp = id.substr(dot + 1);
        TComponent* r = SameText(rootName, Root->Name()) ? Root : FindGlobalRoot(rootName);
        // Only an absent root is postponed; a known root without the named component is an error
        // below. Other roots that are still loading count as absent.
        if (!r) {
          // The other root is made later (a shared module created by a form's OnCreate).
          PendingRefs().push_back({f.Instance, f.Target, f.Prop, rootName, comp});
          continue;
        }
        found = r->FindComponent(comp);
        if (!found) Fail(f.Line, f.Path, "unresolved reference to " + f.Name);
      }
      if (!found->ClassType()->InheritsFrom(f.Prop->CompClass()))
        Fail(f.Line, f.Path, f.Name + " is not a " + f.Prop->CompClass()->Name);
      Wrap(f.Line, f.Path, [&] { f.Prop->SetComp(f.Target, found); });
    }
  }

  // Fields are nulled first, so the root keeps no pointer to a component about to be freed.
  // Components that existed before the load are kept and get CancelLoading; property values
  // already assigned to them are not restored.
  void Cleanup() {
    for (const TFieldInfo* f : Fields) f->Set(Root, nullptr);
    // Last made first; a component may take others with it (a menu item its children), so each
    // is watched and only freed while it still exists.
    std::vector<std::unique_ptr<TDestroyGuard>> guards;
    // All guards must exist before the first Free, since freeing one component can destroy others
    // in the list.
    for (TComponent* c : Created) guards.push_back(std::make_unique<TDestroyGuard>(c));
    for (size_t i = Created.size(); i-- > 0;)
      if (guards[i]->Alive()) Created[i]->Free();
    RemovePendingReferences(Root);
    for (TComponent* c : Loaded)
      if (c == Root || std::find(Created.begin(), Created.end(), c) == Created.end()) c->CancelLoading();
  }

  Lexer Lex;
  TComponent* Root;
  Token Cur;
  std::vector<TComponent*> Loaded, Created;
  std::vector<const TFieldInfo*> Fields;
  std::vector<Fixup> Fixups;
};

// Data is a view, so the registered bytes must stay valid as long as the entry exists. RootClass
// is worked out at registration, which spares parsing on each lookup by class.
struct ResourceEntry {
  std::string Name;
  std::string_view Data;
  std::string RootClass;
};

std::vector<ResourceEntry>& Resources() {
  static std::vector<ResourceEntry> v;
  return v;
}

// Lexes only the header: object Form1: TForm1 and object TForm1 both give TForm1, and the third
// token tells them apart. Other text gives an empty string, which lookups by class skip.
std::string RootClassOf(std::string_view Text) {
  std::string dummy;
  Lexer lx(Text, dummy);
  try {
    Token t = lx.Next();
    if (t.Kind != Tok::Ident || !(SameText(t.Text, "object") || SameText(t.Text, "inherited"))) return "";
    Token n = lx.Next();
    Token colon = lx.Next();
    if (colon.Kind == Tok::Sym && colon.Text == ":") {
      Token c = lx.Next();
      return c.Kind == Tok::Ident ? c.Text : "";
    }
    return n.Kind == Tok::Ident ? n.Text : "";
  } catch (const EReadError&) {
    return "";
  }
}

}  // namespace

void ReadComponentResText(std::string_view Text, const std::string& ResourceName, TComponent* Root) {
  if (!Root) throw EReadError(ResourceName, 0, "", "no root component");
  Reader r(Text, ResourceName, Root);
  r.Run();
}

// Looks for a resource whose root class is the root's runtime class, ignoring case. Ancestors are
// not tried, and false means that nothing was read.
bool InitInheritedComponent(TComponent* Root) {
  std::string name = FindFormResourceForClass(Root->ClassName());
  if (name.empty()) return false;
  ReadComponentResText(FindFormResource(name), name, Root);
  return true;
}

// Registering a name again, compared without case, replaces its data in place. Lookups by class
// take the first match, so the order of registration matters.
void RegisterResource(const char* Name, const unsigned char* Data, size_t Size) {
  std::string_view text(reinterpret_cast<const char*>(Data), Size);
  auto& v = Resources();
  for (auto& e : v)
    if (SameText(e.Name, Name)) {
      e.Data = text;
      e.RootClass = RootClassOf(text);
      return;
    }
  v.push_back({Name, text, RootClassOf(text)});
}

std::string_view FindFormResource(std::string_view Name) {
  for (auto& e : Resources())
    if (SameText(e.Name, Name)) return e.Data;
  return {};
}

std::string FindFormResourceForClass(std::string_view ClassName) {
  for (auto& e : Resources())
    if (!e.RootClass.empty() && SameText(e.RootClass, ClassName)) return e.Name;
  return "";
}

void AddGlobalRoot(TComponent* Root) {
  auto& v = GlobalRoots();
  if (std::find(v.begin(), v.end(), Root) == v.end()) v.push_back(Root);
}

void RemoveGlobalRoot(TComponent* Root) {
  auto& v = GlobalRoots();
  v.erase(std::remove(v.begin(), v.end(), Root), v.end());
}

// Roots still loading are passed over because their components may not all exist yet. The empty
// name is refused, as it would match an unnamed root.
TComponent* FindGlobalRoot(std::u16string_view Name) {
  if (Name.empty()) return nullptr;
  for (TComponent* c : GlobalRoots())
    if (!c->IsLoading() && SameText(c->Name(), Name)) return c;
  return nullptr;
}

// The index advances only when the root is still absent; after an erase the next entry has moved
// into the same slot.
void ResolveGlobalReferences() {
  auto& v = PendingRefs();
  for (size_t i = 0; i < v.size();) {
    TComponent* r = FindGlobalRoot(v[i].RootName);
    if (!r) { ++i; continue; }
    // Copied and erased before the setter runs, since the erase invalidates v[i] and a setter may
    // run code that touches the list again.
    Pending p = v[i];
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
    TComponent* c = r->FindComponent(p.CompName);
    // A missing component or one of the wrong class drops the reference without an error, as the
    // load that could report it is over.
    if (c && c->ClassType()->InheritsFrom(p.Prop->CompClass())) {
      try {
        p.Prop->SetComp(p.Target, c);
      } catch (const std::exception&) {
        // A setter refusing a late reference leaves the property as it was.
      }
    }
  }
}

// An entry also goes when Instance is anywhere up the owner chain of the component holding the
// reference, so one call for a form covers all it owns.
void RemovePendingReferences(TComponent* Instance) {
  auto& v = PendingRefs();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Pending& p) {
            if (p.Instance == Instance) return true;
            // Sub-objects and components owned by Instance go with it.
            for (TComponent* o = p.Instance ? p.Instance->Owner() : nullptr; o; o = o->Owner())
              if (o == Instance) return true;
            return false;
          }),
          v.end());
}

size_t PendingReferenceCount() { return PendingRefs().size(); }

// --- writer

namespace {

// Printable ASCII goes in quotes and the rest as decimal UTF-16 codes, so the output stays ASCII:
// a, CR, LF, b becomes 'a'#13#10'b', which LexString joins again.
void WriteString(std::string& Out, const std::u16string& S) {
  if (S.empty()) { Out += "''"; return; }
  bool inQuote = false;
  for (char16_t c : S) {
    if (c >= 0x20 && c < 0x7F) {
      if (!inQuote) { Out += '\''; inQuote = true; }
      if (c == u'\'') Out += "''";
      else Out += static_cast<char>(c);
    } else {
      if (inQuote) { Out += '\''; inQuote = false; }
      Out += '#';
      Out += std::to_string(static_cast<unsigned>(c));
    }
  }
  if (inQuote) Out += '\'';
}

// to_chars gives the shortest text that reads back as the same double. A whole number gets .0, so
// 3 becomes 3.0 and the lexer sees a float again.
std::string FloatText(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".eE") == std::string::npos && s.find("inf") == std::string::npos) s += ".0";
  return s;
}

// Values equal to their declared default are left out, so reading the text back relies on new
// components starting with those defaults.
void WriteProps(std::string& Out, TObject* Obj, TComponent* Root, const std::string& Prefix,
                const std::string& Indent, int Depth) {
  if (Depth > 8) return;
  for (const TPropInfo* p : Obj->ClassType()->AllProps()) {
    // The object header already carries the component's name. The prefix test keeps a nested
    // property such as Font.Name.
    if (Prefix.empty() && SameText(p->Name, "Name")) continue;
    if (p->IsStored && !p->IsStored(Obj)) continue;
    std::string name = Prefix + p->Name;
    std::string val;
    // Cases that end in break leave their text in val for the shared line at the bottom; those
    // that use continue have written their own output or have nothing to write.
    switch (p->Kind) {
      case TPropKind::Integer: case TPropKind::Boolean: case TPropKind::Enum: case TPropKind::Set: {
        int64_t x = p->GetOrd(Obj);
        if (p->DefaultOrd && *p->DefaultOrd == x) continue;
        if (p->Kind == TPropKind::Boolean) val = x ? "True" : "False";
        else if (p->Kind == TPropKind::Enum) val = x >= 0 && x < static_cast<int64_t>(p->Names.size()) ? p->Names[static_cast<size_t>(x)] : std::to_string(x);
        else if (p->Kind == TPropKind::Set) {
          val = "[";
          bool first = true;
          for (size_t i = 0; i < p->Names.size() && i < 63; ++i)
            if (x & (int64_t{1} << i)) { if (!first) val += ", "; val += p->Names[i]; first = false; }
          val += "]";
        } else {
          std::string id;
          if (p->IntToIdent && p->IntToIdent(x, id)) val = id;
          else val = std::to_string(x);
        }
        break;
      }
      case TPropKind::Float: {
        double d = p->GetFloat(Obj);
        if (p->DefaultFloat && *p->DefaultFloat == d) continue;
        val = FloatText(d);
        break;
      }
      case TPropKind::String: {
        std::u16string s = p->GetStr(Obj);
        if (p->HasDefaultString && s == p->DefaultString) continue;
        WriteString(val, s);
        break;
      }
      // Sub-objects get no block of their own: the prefix grows and the indent stays, giving lines
      // such as Font.Name = 'Arial'.
      case TPropKind::Object: {
        TPersistent* sub = p->GetObj(Obj);
        if (sub) WriteProps(Out, sub, Root, name + ".", Indent, Depth + 1);
        continue;
      }
      case TPropKind::Strings: {
        TStringList* sl = p->GetStrings(Obj);
        if (!sl || sl->Count() == 0) continue;
        Out += Indent + name + ".Strings = (\n";
        for (int i = 0; i < sl->Count(); ++i) {
          std::string line;
          WriteString(line, sl->Strings(i));
          Out += Indent + "  " + line + (i + 1 == sl->Count() ? ")\n" : "\n");
        }
        continue;
      }
      case TPropKind::Component: {
        TComponent* c = p->GetComp(Obj);
        if (!c) continue;
        // The root and its components are written by bare name, those of another named owner as
        // Owner.Name, the form ResolveFixups splits.
        if (c == Root || c->Owner() == Root) val = Utf16ToUtf8(c->Name());
        else if (c->Owner() && !c->Owner()->Name().empty()) val = Utf16ToUtf8(c->Owner()->Name()) + "." + Utf16ToUtf8(c->Name());
        else val = Utf16ToUtf8(c->Name());
        if (val.empty()) continue;
        break;
      }
      case TPropKind::Event: {
        if (!p->EventAssigned(Obj)) continue;
        const TMethodInfo* found = nullptr;
        // The handler's name is found by trying the published methods from the root's class up
        // through its parents, comparing signatures before EventIs is asked.
        for (const TClassInfo* c = Root->ClassType(); c && !found; c = c->Parent)
          for (auto& m : c->Methods)
            if (*m.Sig == *p->EventSig && p->EventIs(Obj, Root, m)) { found = &m; break; }
        if (!found) continue;  // bound to something that is not a published method
        val = found->Name;
        break;
      }
    }
    Out += Indent + name + " = " + val + "\n";
  }
}

// Each level scans the root's whole component list for those whose parent is C. A component
// without a parent, or whose parent has another owner, goes directly under the root.
void WriteObject(std::string& Out, TComponent* C, TComponent* Root, const std::string& Indent, int Depth) {
  if (Depth > kMaxDepth) return;
  if (C->Name().empty()) Out += Indent + "object " + C->ClassName() + "\n";
  else Out += Indent + "object " + Utf16ToUtf8(C->Name()) + ": " + C->ClassName() + "\n";
  WriteProps(Out, C, Root, "", Indent + "  ", 0);
  for (int i = 0; i < Root->ComponentCount(); ++i) {
    TComponent* k = Root->Components(i);
    // MakeChild rejects an object without a name, so unnamed components are left out.
    if (k->Name().empty()) continue;
    TComponent* parent = k->GetParentComponent();
    bool mine = parent == C || (C == Root && (!parent || parent->Owner() != Root));
    if (mine && k != C) WriteObject(Out, k, Root, Indent + "  ", Depth + 1);
  }
  Out += Indent + "end\n";
}

}  // namespace

std::string WriteComponentResText(TComponent* Root) {
  std::string out;
  if (Root) WriteObject(out, Root, Root, "", 0);
  return out;
}

}  // namespace rz
