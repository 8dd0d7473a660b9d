// TSynthEditorForm: the notebook's editor form, a plug-in support form (borderless, no platform
// scaling, no screen snapping, 96 PPI) that the host parents into its plug-in window through
// SetHostWindow, painted in its Color and sized from its display metrics. It implements the model's seam (INotebookEditor). Until the toolkit's memo, selector
// and button sit behind that seam, the form keeps the four items as plain state and draws and
// edits them itself in the simplest way: typed characters go to the page text, the bottom
// strip turns pages (click left/right half or wheel notches) and the box at its right end
// toggles editing. Created without owner by the notebook, freed by the framework base.
// UI thread only.
#pragma once

#include <windows.h>

#include "classlib/Forms.h"
#include "controls/forms/WPControl.h"
#include "platform/DispMetrics.h"
#include "plugin/NotebookEditor.h"

namespace rz {

class TSynthEditorForm : public TPluginSupportForm, public INotebookEditor {
  RZ_DECLARE_CLASS(TSynthEditorForm)
 public:
  explicit TSynthEditorForm(TComponent* AOwner);
  ~TSynthEditorForm() override;

  void SetPlug(TTestPlug* Plug) { FPlug = Plug; }

  // IPlugEditorForm
  TPlugPtr FormHandle() const override;
  void SetHostWindow(TPlugPtr Window) override;
  int32_t FormColor() const override { return Color(); }
  float FormScale() const override { return FMetrics.Scale; }
  bool RenderPreview(TPlugPreview& Record) override;
  // INotebookEditor
  std::u16string MemoText() const override { return FText; }
  void SetMemoText(const std::u16string& Text) override;
  void SetSelectorPosition(int32_t Position) override;
  int32_t SelectorPosition() const override { return FPosition; }
  bool EditingDown() const override { return FDown; }
  void SetEditingDown(bool Down) override;
  std::u16string ParamHint(int32_t Index) const override { return Index == 0 ? FSelectorHint : u""; }

  void WndProc(TMessage& Message) override;

  // Published handlers of the form resource.
  void FormCreate(TObject* Sender);
  void SynthPanelResize(TObject* Sender);

  // The layout at the current client size.
  RECT MemoRect() const;
  RECT SelectorRect() const;
  RECT ButtonRect() const;

 protected:
  void Paint() override;
  // Wheel notches over the selector strip turn pages.
  bool FormWheel(TMessage& Message) override;

 private:
  void PaintTo(HDC DC, int Width, int Height);
  void SelBarChange(int32_t Position);
  void EnableBtnClick();
  void Hover(POINT P);

  TTestPlug* FPlug = nullptr;
  TDispMetrics FMetrics;
  std::u16string FText;
  int32_t FPosition = 1;
  bool FDown = true;
  bool FReadOnly = false;
  int FWheelRest = 0;
  std::u16string FSelectorHint = u"|^b^aPage index";
  std::u16string FButtonHint = u"|Enable editing";
};

}  // namespace rz
