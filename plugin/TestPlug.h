// TTestPlug: the notebook plug-in. 100 pages of text, the current page as the only parameter
// (automatable by the host), its name, and the state stream of NotebookState.h. The editor is
// reached only through INotebookEditor. Created by CreatePlugInstance, freed by slot 0.
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include "plugin/NotebookEditor.h"
#include "plugin/NotebookState.h"
#include "plugin/ZP_NativePlug.h"

namespace rz {

extern const TTarvelPlugInfo NotebookInfo;
extern const char16_t* const kWelcomeText;

class TTestPlug : public TNativeTarvelPlug {
 public:
  TTestPlug(TPlugPtr Tag, TTarvelPlugHost* Host);
  ~TTestPlug() override;

  TPlugPtr HostCommand(int32_t ID, TPlugPtr Index, TPlugPtr Value) override;
  void SaveLoadState(IStateStream& Stream, bool Save) override;
  void GetValueText(int32_t Section, int32_t Index, int32_t Value, char* Buffer) override;
  int32_t HandleParam(int32_t Index, int32_t Value, int32_t Flags) override;

  void ClearPages();
  void StorePage();
  void LoadPage();

  int32_t ParamValue() const { return FParamValue; }
  int32_t ShownPage() const { return FShownPage; }
  // Pages 1..100; anything else reads as empty.
  const std::u16string& Page(int32_t N) const;
  INotebookEditor* Editor() const { return FEditor; }

 private:
  void ReShowParams();

  int32_t FParamValue = 1;
  int32_t FShownPage = 0;
  TNotebookPages FPages;
  INotebookEditor* FEditor = nullptr;  // owned by the framework base as EditorForm
};

}  // namespace rz
