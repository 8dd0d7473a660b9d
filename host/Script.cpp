/*
 * Turns script text into numbered commands with their arguments, and escapes page text for
 * printing. ParseScript takes one line at a time, replaces its variables, splits the result into
 * words and keeps lines that have any. It checks that repeat and end balance but does not expand
 * the blocks.
 */
#include "host/Script.h"

#include "platform/Strings.h"

namespace rz {

namespace {

// This runs before the line is split, so a value containing blanks becomes several words unless
// the script quotes it. Comments are substituted too, so an unknown name in one is an error.
// Inserted values are not scanned again for variables.
bool Substitute(const std::string& In, const std::map<std::string, std::string>& Vars, std::string& Out,
                std::string& Error) {
  Out.clear();
  for (size_t i = 0; i < In.size(); ++i) {
    if (In[i] == '$' && i + 1 < In.size() && In[i + 1] == '{') {
      size_t close = In.find('}', i + 2);
      if (close == std::string::npos) {
        Error = "unclosed ${";
        return false;
      }
      std::string name = In.substr(i + 2, close - i - 2);
      auto it = Vars.find(name);
      if (it == Vars.end()) {
        Error = "unknown variable " + name;
        return false;
      }
      Out += it->second;
      // The loop's own increment then steps past the closing brace.
      i = close;
    } else {
      Out += In[i];
    }
  }
  return true;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at L[At], or -1 with Error.
int Hex4(const std::string& L, size_t At, std::string& Error) {
  if (At + 4 > L.size()) {
    Error = "short \\u escape";
    return -1;
  }
  int v = 0;
  for (size_t k = 0; k < 4; ++k) {
    int h = Hex(L[At + k]);
    if (h < 0) {
      Error = "bad \\u escape";
      return -1;
    }
    // For 00E9 the value goes 0, 0, 14, then 14 * 16 + 9 = 233.
    v = v * 16 + h;
  }
  return v;
}

// Appends to Words without clearing it. Both # and a quote are special only where a word starts,
// so a#b is one plain word. A closing quote ends its word even with no blank after it: "a"b gives
// two words.
bool SplitWords(const std::string& L, std::vector<std::string>& Words, std::string& Error) {
  size_t i = 0;
  while (i < L.size()) {
    while (i < L.size() && (L[i] == ' ' || L[i] == '\t')) ++i;
    if (i >= L.size() || L[i] == '#') break;
    std::string w;
    if (L[i] == '"') {
      ++i;
      bool closed = false;
      while (i < L.size()) {
        char c = L[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          w += c;
          continue;
        }
        // A backslash as the last character leaves closed false, so the line is reported as an
        // unclosed quote.
        if (i >= L.size()) break;
        char e = L[i++];
        switch (e) {
          case 'r': w += '\r'; break;
          case 'n': w += '\n'; break;
          case 't': w += '\t'; break;
          case '"': w += '"'; break;
          case '\\': w += '\\'; break;
          case 'u': {
            int v = Hex4(L, i, Error);
            if (v < 0) return false;
            i += 4;
            std::u16string unit(1, static_cast<char16_t>(v));
            // Outside the basic plane a character is written as its surrogate pair.
            if (v >= 0xD800 && v <= 0xDBFF) {
              // The low half must follow at once as a second escape. Both halves go into one unit
              // string because UTF-8 encodes the pair as a single character. Hex4's own message is
              // replaced by the surrogate one.
              int low = i + 6 <= L.size() && L[i] == '\\' && L[i + 1] == 'u' ? Hex4(L, i + 2, Error) : -1;
              if (low < 0xDC00 || low > 0xDFFF) {
                Error = "\\u escape of a lone surrogate";
                return false;
              }
              i += 6;
              unit += static_cast<char16_t>(low);
            } else if (v >= 0xDC00 && v <= 0xDFFF) {
              Error = "\\u escape of a lone surrogate";
              return false;
            }
            w += Utf16ToUtf8(unit);
            break;
          }
          default: Error = std::string("unknown escape \\") + e; return false;
        }
      }
      if (!closed) {
        Error = "unclosed quote";
        return false;
      }
    } else {
      while (i < L.size() && L[i] != ' ' && L[i] != '\t') w += L[i++];
    }
    Words.push_back(std::move(w));
  }
  return true;
}

}  // namespace

std::string EscapeForPrint(std::u16string_view Text) {
  std::string s;
  for (size_t i = 0; i < Text.size(); ++i) {
    char16_t c = Text[i];
    if (c == u'\r') s += "\\r";
    else if (c == u'\n') s += "\\n";
    else if (c == u'\t') s += "\\t";
    else if (c == u'\\') s += "\\\\";
    else {
      // A surrogate pair is one character; a lone half prints as U+FFFD.
      size_t n = (c & 0xFC00) == 0xD800 && i + 1 < Text.size() && (Text[i + 1] & 0xFC00) == 0xDC00 ? 2 : 1;
      s += Utf16ToUtf8(Text.substr(i, n));
      // Skips the second half of a pair; the loop's increment covers the first.
      i += n - 1;
    }
  }
  return s;
}

// On failure Out still holds the lines accepted before the bad one, so the result must be checked
// before Out is used.
bool ParseScript(const std::string& Text, const std::map<std::string, std::string>& Vars,
                 std::vector<TScriptLine>& Out, std::string& Error) {
  Out.clear();
  int number = 0, depth = 0;
  size_t pos = 0;
  // The <= lets the text after the last newline count as a line, even when empty, and a pos of
  // size + 1 ends the loop. For "a\n" the final number is 2.
  while (pos <= Text.size()) {
    size_t nl = Text.find('\n', pos);
    std::string raw = Text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? Text.size() + 1 : nl + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line, err;
    std::vector<std::string> words;
    if (!Substitute(raw, Vars, line, err) || !SplitWords(line, words, err)) {
      Error = "line " + std::to_string(number) + ": " + err;
      return false;
    }
    if (words.empty()) continue;
    TScriptLine l;
    l.Number = number;
    l.Command = words[0];
    l.Args.assign(words.begin() + 1, words.end());
    if (l.Command == "repeat") ++depth;
    // The depth is tested at each end, so an end placed before its repeat is caught even when the
    // totals match.
    if (l.Command == "end" && --depth < 0) {
      Error = "line " + std::to_string(number) + ": end without repeat";
      return false;
    }
    Out.push_back(std::move(l));
  }
  if (depth != 0) {
    Error = "line " + std::to_string(number) + ": repeat without end";
    return false;
  }
  return true;
}

}  // namespace rz
