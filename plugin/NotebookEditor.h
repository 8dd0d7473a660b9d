// The seam between the notebook model (TestPlug) and its editor. The model reaches its editor
// only through this: the memo's text, the selector's position (written without notification),
// the editing button's down state (read at save, set with notification at load), and the form
// itself (handle, colour, scale, parameter hints). The editor form implements it; tests use
// TPlainNotebookEditor. Calls come on the UI thread.
#pragma once

#include <memory>
#include <string>

#include "plugin/ZP_NativePlug.h"

namespace rz {

class TTestPlug;

class INotebookEditor : public IPlugEditorForm {
 public:
  // The memo's text. Setting it resets the memo's selection and undo state.
  virtual std::u16string MemoText() const = 0;
  virtual void SetMemoText(const std::u16string& Text) = 0;
  // The page selector; fires no change event.
  virtual void SetSelectorPosition(int32_t Position) = 0;
  virtual int32_t SelectorPosition() const = 0;
  // The editing toggle: down = editing on. Setting runs the toggle's click handler.
  virtual bool EditingDown() const = 0;
  virtual void SetEditingDown(bool Down) = 0;
  // The full hint of the control of parameter Index ("" when there is none).
  virtual std::u16string ParamHint(int32_t Index) const = 0;
};

// The editor's four items as plain state, with the values a new editor form has. Used where
// no window exists (tests, the native build) and as the state of the Windows form until the
// real controls sit behind the seam.
class TPlainNotebookEditor : public INotebookEditor {
 public:
  TPlugPtr FormHandle() const override { return FHandle; }
  void SetHostWindow(TPlugPtr Window) override { FHostWindow = Window; }
  int32_t FormColor() const override { return FColor; }
  float FormScale() const override { return FScale; }
  std::u16string MemoText() const override { return FText; }
  void SetMemoText(const std::u16string& Text) override {
    FText = Text;
    ++TextSets;
  }
  void SetSelectorPosition(int32_t Position) override {
    FSelector = Position;
    ++SelectorSets;
  }
  int32_t SelectorPosition() const override { return FSelector; }
  bool EditingDown() const override { return FDown; }
  void SetEditingDown(bool Down) override {
    FDown = Down;
    ReadOnly = !Down;  // what the click handler does to the memo
  }
  std::u16string ParamHint(int32_t Index) const override { return Index == 0 ? FSelectorHint : u""; }
  bool RenderPreview(TPlugPreview&) override {
    ++Previews;
    return false;
  }

  // Test handles.
  TPlugPtr FHandle = 0;
  TPlugPtr FHostWindow = 0;
  int32_t FColor = 0xD5D1CC;
  float FScale = 1.0f;
  std::u16string FText;
  int32_t FSelector = 1;
  bool FDown = true;
  bool ReadOnly = false;
  std::u16string FSelectorHint = u"|^b^aPage index";
  int TextSets = 0;
  int SelectorSets = 0;
  int Previews = 0;
};

// Makes the editor of a new notebook. The Windows build installs the editor form's factory;
// without one (or when it fails) the notebook gets a TPlainNotebookEditor.
using TNotebookEditorFactory = std::unique_ptr<INotebookEditor> (*)(TTestPlug& Plug);
void SetNotebookEditorFactory(TNotebookEditorFactory Factory);

}  // namespace rz
