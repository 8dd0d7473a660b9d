#include "plugin/SynthForm_win32.h"

#include <algorithm>
#include <cmath>

#include "classlib/TypInfo.h"
#include "controls/framework/QuickControls.h"
#include "plugin/EditorPreview.h"
#include "plugin/SynthRes.h"
#include "plugin/TestPlug.h"

namespace rz {

RZ_IMPLEMENT_CLASS(TSynthEditorForm, TPluginSupportForm) {
  B.Field("SelBar", &TSynthEditorForm::SelBar);
  B.Field("EnableBtn", &TSynthEditorForm::EnableBtn);
  B.Field("InfoEdit", &TSynthEditorForm::InfoEdit);
  B.Method("FormCreate", &TSynthEditorForm::FormCreate);
  B.Method("SynthPanelResize", &TSynthEditorForm::SynthPanelResize);
  B.Method("SelBarChange", &TSynthEditorForm::SelBarChange);
  B.Method("SelBarSetKnobWidth", &TSynthEditorForm::SelBarSetKnobWidth);
  B.Method("EnableBtnClick", &TSynthEditorForm::EnableBtnClick);
}

void RegisterEditorClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFrameworkClasses();
  RegisterButtonClasses();
  RegisterScrollerClasses();
  RegisterMemoClasses();
}

// The controls come from the form resource, read after construction.
TSynthEditorForm::TSynthEditorForm(TComponent* AOwner) : TPluginSupportForm(AOwner) {}

TSynthEditorForm::~TSynthEditorForm() = default;

void TSynthEditorForm::Notification(TComponent* AComponent, TOperation Operation) {
  TPluginSupportForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  for (auto& c : FParamControls)
    if (c == AComponent) c = nullptr;
}

void TSynthEditorForm::FormCreate(TObject*) {
  // The selector's menu lives in the library's shared resource module, made with the first form.
  if (SelBar) SelBar->SetPopupMenu(SynthRes().WheelMenu);
  // Only a tag inside the parameter array names a parameter control.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* bar = dynamic_cast<TNumBar*>(Controls(i)); bar && bar->Tag() >= 0 && bar->Tag() < kParamCount)
      FParamControls[static_cast<size_t>(bar->Tag())] = bar;
  if (InfoEdit) {
    InfoEdit->Zoom(10000 + 13, TPoint{0, 0});  // an absolute font height of 13
    InfoEdit->Model().SetMargin(TPoint{6, 4});
    // The focus the host gives the editor lands in the page text.
    SetActiveControl(InfoEdit);
  }
  ApplyFormMetrics(this);
}

void TSynthEditorForm::SynthPanelResize(TObject*) {
  if (!SelBar || !EnableBtn) return;
  const int32_t right = SelBar->Left() + SelBar->Width();
  EnableBtn->SetBounds(right, SelBar->Top(), Width() - right, SelBar->Height());
}

void TSynthEditorForm::SelBarChange(TObject*) {
  if (!FPlug || !SelBar) return;
  const int32_t tag = static_cast<int32_t>(SelBar->Tag());
  const int32_t page = SelBar->Position();
  FPlug->HostParamChanged(tag, page);
  FPlug->HandleParam(tag, page, 0x15);
}

void TSynthEditorForm::SelBarSetKnobWidth(TObject* Sender, int32_t& KnobWidth) {
  const TDispMetrics* m = rz::Metrics(dynamic_cast<TControl*>(Sender));
  const double s = m ? m->Scale : 1.0;
  KnobWidth = static_cast<int32_t>(std::nearbyint(29.0 * s - 0.4999999701976776));
}

void TSynthEditorForm::EnableBtnClick(TObject*) {
  if (!InfoEdit || !EnableBtn) return;
  if (EnableBtn->Down()) {
    InfoEdit->SetAccessMode(qmFull);
    // The memo's own Edit item may have left it read-only under full access.
    if (InfoEdit->EditMode() != qmFull) InfoEdit->Model().ToggleEdit();
    if (Visible() && Showing() && InfoEdit->HandleAllocated()) InfoEdit->SetFocus();
    InfoEdit->SetCaret(-2);
  } else {
    InfoEdit->SetAccessMode(qmViewOnly);
  }
}

TPlugPtr TSynthEditorForm::FormHandle() const {
  // The window is made on first need, as the platform's forms do.
  auto* self = const_cast<TSynthEditorForm*>(this);
  try {
    return reinterpret_cast<TPlugPtr>(self->Handle());
  } catch (...) {
    return 0;
  }
}

void TSynthEditorForm::SetHostWindow(TPlugPtr Window) {
  TPluginSupportForm::SetHostWindow(reinterpret_cast<HWND>(Window));
}

float TSynthEditorForm::FormScale() const {
  return Metrics().Scale;
}

std::u16string TSynthEditorForm::MemoText() const { return InfoEdit ? InfoEdit->Text() : std::u16string(); }

void TSynthEditorForm::SetMemoText(const std::u16string& Text) {
  if (InfoEdit) InfoEdit->SetText(Text);
}

void TSynthEditorForm::SetSelectorPosition(int32_t Position) {
  if (SelBar) SelBar->SetPosition(Position);
}

int32_t TSynthEditorForm::SelectorPosition() const { return SelBar ? SelBar->Position() : 0; }

bool TSynthEditorForm::EditingDown() const { return EnableBtn && EnableBtn->Down(); }

void TSynthEditorForm::SetEditingDown(bool Down) {
  if (!EnableBtn) return;
  // The memo's own Edit item can leave it read-only under a down button: a loaded state gives
  // the access it saved even when the button does not move.
  if (EnableBtn->Down() == Down)
    EnableBtnClick(EnableBtn);
  else
    EnableBtn->SetDownEx(Down, true);
}

std::u16string TSynthEditorForm::ParamHint(int32_t Index) const {
  TControl* c = ParamControl(Index);
  return c ? c->Hint() : std::u16string();
}

bool TSynthEditorForm::RenderPreview(TPlugPreview& Record) {
  if (!HandleAllocated()) return false;
  // The form paints through its quick canvas as the root of its controls; a form without one
  // hands the picture to its first quick windowed child.
  TControl* control = this;
  if (!QuickCanvas(this))
    for (int i = 0; i < ControlCount(); ++i)
      if (dynamic_cast<TQuickWinControl*>(Controls(i))) {
        control = Controls(i);
        break;
      }
  int32_t w = 0, h = 0;
  if (!PreviewResultSize(Record, control->Width(), control->Height(), w, h)) return false;
  TDIB* scratch = AcquireTempDIB(w, h);
  if (!scratch) return false;
  try {
    scratch->FillRect(TRect{0, 0, w, h}, 0xFF000000u | ((static_cast<uint32_t>(Color()) & 0xFF) << 16) |
                                             (static_cast<uint32_t>(Color()) & 0xFF00) |
                                             ((static_cast<uint32_t>(Color()) >> 16) & 0xFF));
    PaintControlTo(control, *scratch, 0, 0);
    CopyPreviewPicture(*scratch, Record, w, h);
  } catch (...) {
    ReleaseTempDIB(scratch);
    return false;
  }
  ReleaseTempDIB(scratch);
  return true;
}

}  // namespace rz
