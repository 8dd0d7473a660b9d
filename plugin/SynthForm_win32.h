// TSynthEditorForm: the notebook's editor form, a plug-in support form read from its form
// resource (SynthForm): the page text in a memo (InfoEdit), the page selector along the bottom
// (SelBar, a numeric bar) and the editing toggle in the strip at its right (EnableBtn). The
// host parents it into its plug-in window through SetHostWindow. It is the model's seam
// (INotebookEditor): the model reads and writes the memo's text, moves the selector without
// notification and reads or sets the toggle. Created without owner by the notebook, freed by
// the framework base. UI thread only.
#pragma once

#include <windows.h>

#include <array>

#include "classlib/Forms.h"
#include "controls/buttons/MyTransBtn.h"
#include "controls/forms/WPControl.h"
#include "controls/memo/QuickMemo.h"
#include "controls/scrollers/Numb.h"
#include "plugin/NotebookEditor.h"

namespace rz {

class TSynthEditorForm : public TPluginSupportForm, public INotebookEditor {
  RZ_DECLARE_CLASS(TSynthEditorForm)
 public:
  explicit TSynthEditorForm(TComponent* AOwner);
  ~TSynthEditorForm() override;

  // Published controls, filled while the resource is read.
  TNumBar* SelBar = nullptr;
  TQuickBtn* EnableBtn = nullptr;
  TQuickMemo* InfoEdit = nullptr;

  void SetPlug(TTestPlug* Plug) { FPlug = Plug; }
  TTestPlug* Plug() const { return FPlug; }
  static constexpr int32_t kParamCount = 1;
  TControl* ParamControl(int32_t Index) const {
    return Index >= 0 && Index < kParamCount ? FParamControls[static_cast<size_t>(Index)] : nullptr;
  }

  // IPlugEditorForm
  TPlugPtr FormHandle() const override;
  void SetHostWindow(TPlugPtr Window) override;
  int32_t FormColor() const override { return Color(); }
  float FormScale() const override;
  bool RenderPreview(TPlugPreview& Record) override;
  // INotebookEditor
  std::u16string MemoText() const override;
  void SetMemoText(const std::u16string& Text) override;
  void SetSelectorPosition(int32_t Position) override;
  int32_t SelectorPosition() const override;
  bool EditingDown() const override;
  void SetEditingDown(bool Down) override;
  std::u16string ParamHint(int32_t Index) const override;

  // Published handlers of the form resource.
  void FormCreate(TObject* Sender);
  void SynthPanelResize(TObject* Sender);
  void SelBarChange(TObject* Sender);
  void SelBarSetKnobWidth(TObject* Sender, int32_t& KnobWidth);
  void EnableBtnClick(TObject* Sender);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TTestPlug* FPlug = nullptr;
  std::array<TControl*, kParamCount> FParamControls{};
};

// The toolkit's classes the form resource names, made findable by name (once per library).
void RegisterEditorClasses();

}  // namespace rz
