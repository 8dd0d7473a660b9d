// A list of UTF-16 strings with an optional object per entry (not owned).
#pragma once

#include <string>
#include <vector>

#include "classlib/Classes.h"

namespace rz {

class TStringList : public TPersistent {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo* ClassType() const override { return &StaticClass(); }

  int Count() const { return static_cast<int>(FItems.size()); }
  const std::u16string& Strings(int I) const { return FItems.at(static_cast<size_t>(I)).S; }
  const std::u16string& operator[](int I) const { return Strings(I); }
  void Put(int I, const std::u16string& S);
  TObject* Objects(int I) const { return FItems.at(static_cast<size_t>(I)).O; }
  void PutObject(int I, TObject* O) { FItems.at(static_cast<size_t>(I)).O = O; }

  int Add(const std::u16string& S, TObject* O = nullptr);
  void Insert(int I, const std::u16string& S, TObject* O = nullptr);
  void Delete(int I);
  void Clear();
  // Case-insensitive as the platform's lists; -1 when absent.
  int IndexOf(std::u16string_view S) const;
  void Sort();

  // Lines joined by CR LF (with a trailing one); setting splits at CR LF, CR or LF.
  std::u16string Text() const;
  void SetText(std::u16string_view T);

  void Assign(const TPersistent* Source) override;
  TNotifyEvent OnChange;

 private:
  void Changed();
  struct Item {
    std::u16string S;
    TObject* O = nullptr;
  };
  std::vector<Item> FItems;
};

}  // namespace rz
