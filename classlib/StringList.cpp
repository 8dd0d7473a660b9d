/*
 * Keeps each string and its object pointer together in one vector entry, so sorting and deleting
 * move them as a pair. Edits made through the functions here end in Changed, so OnChange handlers
 * see the new contents; clearing an empty list or assigning a list to itself stays silent.
 */
#include "classlib/StringList.h"

#include <algorithm>

#include "classlib/TypInfo.h"

namespace rz {

// Built by hand rather than with RZ_IMPLEMENT_CLASS, so it registers on the first call, publishes
// no properties and leaves Create empty.
const TClassInfo& TStringList::StaticClass() {
  static const TClassInfo* info = [] {
    TClassInfo* i = detail::NewClassInfo("TStringList", &TPersistent::StaticClass());
    RegisterClassInfo(*i);
    return i;
  }();
  return *info;
}

void TStringList::Changed() {
  if (OnChange) OnChange(this);
}

void TStringList::Put(int I, const std::u16string& S) {
  FItems.at(static_cast<size_t>(I)).S = S;
  Changed();
}

int TStringList::Add(const std::u16string& S, TObject* O) {
  FItems.push_back({S, O});
  Changed();
  return Count() - 1;
}

void TStringList::Insert(int I, const std::u16string& S, TObject* O) {
  if (I < 0 || I > Count()) throw EComponentError("List index out of bounds (" + std::to_string(I) + ")");
  FItems.insert(FItems.begin() + I, Item{S, O});
  Changed();
}

void TStringList::Delete(int I) {
  if (I < 0 || I >= Count()) throw EComponentError("List index out of bounds (" + std::to_string(I) + ")");
  FItems.erase(FItems.begin() + I);
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

int TStringList::IndexOf(std::u16string_view S) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i].S, S)) return static_cast<int>(i);
  return -1;
}

// Folds only A to Z; other characters compare by code unit. The stable sort keeps entries that
// differ only in ASCII case in their earlier order.
void TStringList::Sort() {
  auto key = [](const std::u16string& s) {
    std::u16string r = s;
    for (char16_t& c : r)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return r;
  };
  std::stable_sort(FItems.begin(), FItems.end(), [&](const Item& a, const Item& b) { return key(a.S) < key(b.S); });
  Changed();
}

std::u16string TStringList::Text() const {
  std::u16string r;
  for (auto& i : FItems) {
    r += i.S;
    r += u"\r\n";
  }
  return r;
}

// Replaces every entry, leaving the objects null, and notifies once at the end. A final line break
// adds no empty entry, so the output of Text reads back as the same strings.
void TStringList::SetText(std::u16string_view T) {
  FItems.clear();
  size_t i = 0;
  while (i < T.size()) {
    size_t j = i;
    while (j < T.size() && T[j] != u'\r' && T[j] != u'\n') ++j;
    FItems.push_back({std::u16string(T.substr(i, j - i)), nullptr});
    // Taking CR and then LF makes a CR LF pair one break: "a", CR LF, CR LF, "b" gives "a", "" and
    // "b".
    if (j < T.size() && T[j] == u'\r') ++j;
    if (j < T.size() && T[j] == u'\n') ++j;
    i = j;
  }
  Changed();
}

void TStringList::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TStringList*>(Source)) {
    if (s == this) return;
    FItems = s->FItems;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace rz
