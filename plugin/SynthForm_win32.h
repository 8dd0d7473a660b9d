// TSynthEditorForm: the notebook's editor form, a borderless window that the host parents into
// its plug-in window (SetHostWindow), painted in its Color, sized from its display metrics.
// It implements the model's seam (INotebookEditor). Until the toolkit's memo, selector and
// button sit behind that seam, the form keeps the four items as plain state and draws and
// edits them itself in the simplest way: typed characters go to the page text, the bottom
// strip turns pages (click left/right part or wheel) and the box at its right end toggles
// editing. UI thread only.
#pragma once

#include <windows.h>

#include "plugin/NotebookEditor.h"
#include "platform/DispMetrics.h"

namespace rz {

class TSynthEditorForm : public INotebookEditor {
 public:
  explicit TSynthEditorForm(TTestPlug* Plug);
  ~TSynthEditorForm() override;

  // IPlugEditorForm
  TPlugPtr Handle() const override { return reinterpret_cast<TPlugPtr>(FWnd); }
  void SetHostWindow(TPlugPtr Window) override;
  int32_t Color() const override { return FColor; }
  float Scale() const override { return FMetrics.Scale; }
  bool RenderPreview(TPlugPreview& Record) override;
  // INotebookEditor
  std::u16string MemoText() const override { return FText; }
  void SetMemoText(const std::u16string& Text) override;
  void SetSelectorPosition(int32_t Position) override;
  int32_t SelectorPosition() const override { return FPosition; }
  bool EditingDown() const override { return FDown; }
  void SetEditingDown(bool Down) override;
  std::u16string ParamHint(int32_t Index) const override { return Index == 0 ? FSelectorHint : u""; }

  // The form's layout at its current size (client coordinates).
  RECT MemoRect() const;
  RECT SelectorRect() const;
  RECT ButtonRect() const;

 private:
  static LRESULT CALLBACK WndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
  LRESULT WindowMessage(UINT Msg, WPARAM W, LPARAM L);
  void PaintTo(HDC DC, int Width, int Height);
  void SelBarChange(int32_t Position);
  void EnableBtnClick();
  void Hover(POINT P);

  TTestPlug* FPlug;
  HWND FWnd = nullptr;
  TDispMetrics FMetrics;
  int32_t FColor = 0xD5D1CC;
  std::u16string FText;
  int32_t FPosition = 1;
  bool FDown = true;
  bool FReadOnly = false;
  int FWheelRest = 0;
  std::u16string FSelectorHint = u"|^b^aPage index";
  std::u16string FButtonHint = u"|Enable editing";
};

}  // namespace rz
